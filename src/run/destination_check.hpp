// What the destination chosen for a run needs, checked after the device
// choice and before the first order: a run never posts orders whose checks it
// already knows it cannot deliver.
#pragma once

#include <string>
#include <string_view>

#include "platform/mail/mail_settings.hpp"
#include "platform/printer.hpp"

namespace pgw52 {

struct DestinationNeeds {
  std::string_view destino;            // KVT:DESTINO
  std::string output_base;             // KVT:TMPFILE as the file system names it
  std::string page_folder;             // where the report engine writes the pages; empty when it could not be made
  std::string page_folder_error;       // why it could not be made
  bool may_print = false;              // the preview's answer is yes, or a person may answer yes
  const Printer& printer;              // as the printer set-up left it
  const MailSettings* mail = nullptr;  // the notices' settings ("Email")
};

// Empty when the destination can take the run's output; otherwise one
// clear sentence for the user. Checks: the output folder and the page folder
// take new files; pages that may be printed on a print server have a server
// that answers and a printer that it knows (printing into a file, as "Disco"
// does, needs neither); "Email" has usable mail settings (the mail server is
// not contacted, and a missing sender is the notices' own business).
std::string destination_problem(const DestinationNeeds& needs);

}  // namespace pgw52
