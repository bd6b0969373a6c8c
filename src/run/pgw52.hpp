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
#include "platform/user_interface.hpp"
#include "services/data_module.hpp"
#include "run/progress.hpp"
#include "services/o_enviarmail.hpp"

namespace pgw52 {

// What became of one selected order the cycle reached; an order it did not
// reach (the run was cancelled) has none.
struct OrderOutcome {
  std::size_t position = 0;         // in GLO:QGCIG, from 1
  bool printed = false;             // its check and voucher are on the report's pages
  std::vector<std::string> errors;  // the run error log lines written for it (Windows-1252)
};

// A caller that follows the run order by order, e.g. for the run's summary.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void order_done(const OrderOutcome& outcome) = 0;
  // A note of the run for its user beside the run error log (Windows-1252):
  // pages that could not be printed or copied, orders not processed.
  virtual void note(std::string_view /*text*/) {}
};

// What the caller provides besides the data module's globals and files.
struct RunPlatform {
  UserInterface& ui;
  Printer& printer;
  MailService* mail = nullptr;              // the mail routine of the payment notices
  std::optional<std::string> destination;   // the device choice answered in advance
  bool print_answer = false;                // the preview's answer when nobody can be asked
  std::string page_folder;                  // where the report engine writes its page files
  ProgressScreen* progress_window = nullptr;  // a window of its own for the progress, else the terminal
  PreviewScreen* preview_window = nullptr;    // a window of its own for the preview, else the terminal
  RunObserver* observer = nullptr;
};

// Runs one check run; GlobalResponse is 1 after a completed run, 2 otherwise.
void PGW52(DataModule& db, RunPlatform& platform);

}  // namespace pgw52
