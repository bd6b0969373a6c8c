// "MetaFile": a numbered copy of every finished page, made in passes while the
// orders go on, and their page list after the last page, before the preview.
#pragma once

#include "run/destination_output.hpp"

namespace pgw52 {

class PageCopiesOutput : public DestinationOutput {
 public:
  using DestinationOutput::DestinationOutput;
  void pages_finished(FinishingContext& ctx) override;
  void before_preview(FinishingContext& ctx) override;
};

}  // namespace pgw52
