// What the destination chosen for a run needs, checked after the device
// choice and before the first order: a run never posts orders whose checks it
// already knows it cannot deliver.
#pragma once

#include <string>
#include <string_view>

#include "data/destination.hpp"
#include "platform/mail/mail_settings.hpp"
#include "platform/printer.hpp"

namespace pgw52 {

struct DestinationNeeds {
  Destination destination;             // as the user chose it
  std::string output_base;             // KVT:TMPFILE as the file system names it
  std::string page_folder;             // where the report engine writes the pages; empty when it could not be made
  std::string page_folder_error;       // why it could not be made
  bool may_print = false;              // pages may really be printed (see pages_may_be_printed)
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

// Whether a run's pages may really go to a printer, so that it needs one:
// the preset answer is yes, or a person may answer yes in the preview and the
// checks reach paper only through the printer. Where the pages are kept in
// copies ("MetaFile", "Email") printing is only an offer of the preview.
bool pages_may_be_printed(const Destination& destination, bool preset_yes, bool person_may_answer);

// Why `printer` cannot take pages now (no print server, no such printer),
// "" when it can or when it prints into a file.
std::string printing_problem(const Printer& printer);

}  // namespace pgw52
