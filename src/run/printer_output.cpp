// The preview, then the current printer: the finishing's common path is all
// this destination does.
#include "run/destination_output.hpp"

namespace pgw52 {
namespace {

class PrinterOutput final : public DestinationOutput {
 public:
  using DestinationOutput::DestinationOutput;
};

}  // namespace

std::unique_ptr<DestinationOutput> make_printer_output(Destination destination) {
  return std::make_unique<PrinterOutput>(std::move(destination));
}

}  // namespace pgw52
