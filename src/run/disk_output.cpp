// "Disco": the printer of KVT:GENPRINT becomes current and prints into the
// file KVT:TMPFILE; it stays so after the run, and the former printer's name
// is kept for KVT:SAVPRINTER.
#include "data/cp1252.hpp"
#include "data/fields.hpp"
#include "run/destination_output.hpp"

namespace pgw52 {
namespace {

class DiskOutput final : public DestinationOutput {
 public:
  using DestinationOutput::DestinationOutput;

  std::optional<std::string> prepare_printer(Printer& printer, std::string_view genprint, std::string_view tmpfile,
                                             Short copies) override {
    std::string former = printer.current_name();
    printer.select(genprint);
    printer.set_print_to_file(true);
    printer.set_print_file(clip(tmpfile));
    DestinationOutput::prepare_printer(printer, genprint, tmpfile, copies);
    return former;
  }

  std::string printer_name(const Printer&, std::string_view genprint) const override { return to_utf8(clip(genprint)); }
};

}  // namespace

std::unique_ptr<DestinationOutput> make_disk_output(Destination destination) {
  return std::make_unique<DiskOutput>(std::move(destination));
}

}  // namespace pgw52
