// Sets the texts of a fit group in the largest size at which each fits its box.
#pragma once

#include <vector>

#include "platform/report/font_library.hpp"
#include "platform/report/page_model.hpp"
#include "platform/report/report_layout.hpp"

namespace pgw52 {

// A text of a band on its way to the page: its control, and what is placed.
struct PlacingText {
  const ControlSpec* control = nullptr;
  PlacedText placed;
};

// For each fit group among `texts` (whose fonts are set, boxes not yet): when
// a text of the group is wider than its box less its indent, or its font's
// cell higher than its box, every text of the group takes the largest smaller
// size of its face, in whole thousandths of an inch of em (what a page copy
// records), at which all of them fit.
void apply_fit_groups(std::vector<PlacingText>& texts, FontLibrary& fonts);

}  // namespace pgw52
