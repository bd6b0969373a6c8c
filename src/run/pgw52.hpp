// The check run: one call takes the selected payment orders in GLO:QGCIG
// through posting and printing, and hands the pages to their destination.
#pragma once

#include <optional>
#include <string>

#include "platform/printer.hpp"
#include "platform/user_interface.hpp"
#include "services/data_module.hpp"
#include "services/o_enviarmail.hpp"

namespace pgw52 {

// What the caller provides besides the data module's globals and files.
struct RunPlatform {
  UserInterface& ui;
  Printer& printer;
  MailService* mail = nullptr;              // the mail routine of the payment notices
  std::optional<std::string> destination;   // the device choice answered in advance
  bool print_answer = false;                // the preview's answer when nobody can be asked
  std::string page_folder;                  // where the run makes the folder of its page files
};

// How a run ended, beyond GlobalResponse.
struct RunOutcome {
  // The chosen destination could not take the output (the check before the
  // first order failed and said why): nothing was posted or printed.
  bool destination_unusable = false;
};

// Runs one check run; GlobalResponse is 1 after a completed run, 2 otherwise.
RunOutcome PGW52(DataModule& db, RunPlatform& platform);

}  // namespace pgw52
