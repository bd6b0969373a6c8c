/*
 * Looks for whatever would keep a run's output from its destination and returns the first problem
 * as text for the user, an empty string meaning none. The checks go from the output folder to the
 * page folder, the printer and the mail, and each one runs only if those before it passed.
 */
#include "run/destination_check.hpp"

#include "platform/messages.hpp"
#include "platform/cups_part.hpp"
#include "platform/folder_probe.hpp"
#include "platform/mail/mail_check.hpp"
#include "platform/mail/mail_part.hpp"
#include "platform/textfile.hpp"

namespace pgw52 {
namespace {

// The printer that a print of the pages would go to, and whether the print server knows it.
std::string printer_problem(const Printer& printer) {
  std::string name = printer.selected();
  if (name.empty()) {
    const CupsAnswer d = cups_part().default_printer();
    if (!d.ok) return d.message;
    // The server can answer correctly and still name no default printer, so an empty value needs
    // its own message.
    if (d.value.empty())
      return trf("El servidor de impresoras {} no tiene impresora predeterminada", cups_part().server_name());
    name = d.value;
  }
  const CupsAnswer a = cups_part().find_printer(name);
  return a.ok ? std::string() : a.message;
}

}  // namespace

std::string destination_problem(const DestinationNeeds& needs) {
  std::string why;
  const std::string output = folder_of(needs.output_base);
  if (!folder_takes_files(output, why)) return trf("La carpeta de salida {} no admite archivos: {}", output, why);
  // Without a page folder there is nothing to probe, so the reason already recorded is the answer.
  if (needs.page_folder.empty()) return needs.page_folder_error;
  if (!folder_takes_files(needs.page_folder, why))
    return trf("La carpeta de las páginas {} no admite archivos: {}", needs.page_folder, why);
  if (needs.may_print) {
    const std::string problem = printing_problem(needs.printer);
    if (!problem.empty()) return problem;
  }
  // A mail module that cannot be loaded stops the run here, before anything is posted.
  if (needs.destination.sends_notices()) mail_part();
  // A null mail skips only the settings check.
  if (needs.destination.sends_notices() && needs.mail && !mail_settings_usable(*needs.mail, why))
    return trf("La configuración del correo no sirve para enviar los avisos de pago: {}", why);
  return {};
}

// A preset yes prints even where page copies are kept; without it, such a destination gives false
// even with a person present.
bool pages_may_be_printed(const Destination& destination, bool preset_yes, bool person_may_answer) {
  if (preset_yes) return true;
  return person_may_answer && !destination.keeps_page_copies();
}

std::string printing_problem(const Printer& printer) {
  // Printing to a file never asks the print server.
  return printer.print_to_file() ? std::string() : printer_problem(printer);
}

}  // namespace pgw52
