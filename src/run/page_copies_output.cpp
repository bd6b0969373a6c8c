/*
 * Copies finished pages in passes that resume from the counts in ctx.result.
 */
#include "run/page_copies_output.hpp"

#include "run/output_finishing.hpp"

namespace pgw52 {

void PageCopiesOutput::pages_finished(FinishingContext& ctx) { copiar_paginas_hechas(ctx); }
// Catches pages finished since the last pass, then writes the list.
void PageCopiesOutput::before_preview(FinishingContext& ctx) { copiar_paginas(ctx); }

std::unique_ptr<DestinationOutput> make_page_copies_output(Destination destination) {
  return std::make_unique<PageCopiesOutput>(std::move(destination));
}

}  // namespace pgw52
