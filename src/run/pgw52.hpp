// The check run: one call takes the selected payment orders in GLO:QGCIG
// through posting and printing, and hands the pages to their destination.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/preview.hpp"
#include "platform/printer.hpp"
#include "platform/report/page_calibration.hpp"
#include "platform/user_interface.hpp"
#include "run/run_outcome.hpp"
#include "services/data_module.hpp"
#include "run/progress.hpp"
#include "services/o_enviarmail.hpp"

namespace pgw52 {

// A caller that hears the run's notes for its user beside the run error log
// (UTF-8): pages that could not be printed or copied, orders not processed.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void note(std::string_view /*text*/) {}
};

// What the caller provides besides the data module's globals and files.
struct RunPlatform {
  UserInterface& ui;
  Printer& printer;
  MailService* mail = nullptr;                // the mail routine of the payment notices
  std::optional<std::string> destination;     // the device choice answered in advance
  bool print_answer = false;                  // the preview's answer when nobody can be asked
  std::string page_folder;                    // where the run makes the folder of its page files
  ProgressScreen* progress_window = nullptr;  // a window of its own for the progress, else the terminal
  PreviewScreen* preview_window = nullptr;    // a window of its own for the preview, else the terminal
  RunObserver* observer = nullptr;
  PrinterCalibrations calibrations{};  // how each printer needs the pages moved
  bool print_answer_given = false;     // print_answer was given (--print), not the default
  bool reissue = false;                // a print-only run of checks just issued: it must print them as a posting run
};

// Runs one check run; GlobalResponse is 1 after a completed run, 2 otherwise.
// The outcome says what reached its destination and gives the exit status.
RunOutcome PGW52(DataModule& db, RunPlatform& platform);

}  // namespace pgw52
