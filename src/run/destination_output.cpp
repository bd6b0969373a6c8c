/*
 * Holds the fallback steps for destinations that override nothing, and turns the destination's
 * kind into its implementation, which the run then drives through the base class.
 */
#include "run/destination_output.hpp"

namespace pgw52 {

std::optional<std::string> DestinationOutput::prepare_printer(Printer& printer, std::string_view, std::string_view,
                                                              Short copies) {
  // DiskOutput's override calls this too, after selecting its own printer, so the copies are set
  // there as well.
  printer.set_copies(copies);
  return std::nullopt;
}

std::string DestinationOutput::printer_name(const Printer& printer, std::string_view) const {
  return printer.current_name();
}

RunFile DestinationOutput::open_run_file(TextFile&, std::string_view) { return RunFile::None; }
void DestinationOutput::pages_finished(FinishingContext&) {}
void DestinationOutput::before_preview(FinishingContext&) {}
void DestinationOutput::after_preview(FinishingContext&) {}

std::unique_ptr<DestinationOutput> make_output(const Destination& destination) {
  switch (destination.kind()) {
    case DestinationKind::Disk: return make_disk_output(destination);
    case DestinationKind::File: return make_file_output(destination);
    case DestinationKind::Metafile: return make_page_copies_output(destination);
    case DestinationKind::Email: return make_email_output(destination);
    // Falls to the return below, as would a value outside the enumerators, so the result is never
    // null.
    case DestinationKind::Printer: break;
  }
  return make_printer_output(destination);
}

}  // namespace pgw52
