// "Archivo": the ".kvt" file next to the output base is created empty before
// the first order and stays open for reading and writing, others may only
// read it, until the finishing closes it. No part of the run writes into it.
#include <fmt/format.h>

#include "data/fields.hpp"
#include "run/destination_output.hpp"
#include "run/output_finishing.hpp"

namespace pgw52 {
namespace {

class FileOutput final : public DestinationOutput {
 public:
  using DestinationOutput::DestinationOutput;

  RunFile open_run_file(TextFile& asc4, std::string_view tmpfile) override {
    asc4.set_name(fmt::format("{}.kvt", clip(tmpfile)));
    const bool made = asc4.remove() && asc4.create() && asc4.open(Access::ReadWrite, Share::DenyWrite);
    return made ? RunFile::Opened : RunFile::Failed;
  }

  void after_preview(FinishingContext& ctx) override { ctx.asc4.close(); }
};

}  // namespace

std::unique_ptr<DestinationOutput> make_file_output(Destination destination) {
  return std::make_unique<FileOutput>(std::move(destination));
}

}  // namespace pgw52
