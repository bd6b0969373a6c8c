// Sets each text of a band in the size at which it fits its box: smaller
// before it is ever cut, a group in one size, a guarded text giving up its
// guards before its size.
#pragma once

#include <string>
#include <vector>

#include "platform/report/band_placer.hpp"
#include "platform/report/font_library.hpp"
#include "platform/report/page_model.hpp"
#include "platform/report/report_layout.hpp"

namespace pgw52 {

// A text of a band on its way to the page: its control, and what is placed
// (text, font as asked, box left, top and right set; the bottom of a fixed
// height set, of an auto height set once the size is known).
struct PlacingText {
  const ControlSpec* control = nullptr;
  ControlBox designed;    // on the page
  std::size_t index = 0;  // of its control among those of its band
  PlacedText placed;
  // A guarded text: its body between the opening run (guards and the blank
  // after them) and a closing run of `closing` guards after a blank; `cut`
  // when the picture already cut the body.
  std::string opening, body;
  std::size_t closing = 0;
  bool cut = false;
  // How high its font's cell may be: a fixed height, or for an auto height
  // the room down to the next text below it (never less than its designed
  // cell); 0: no limit.
  double height_room = 0;
  bool whole = false;  // shown through a number picture: never cut
};

// The smallest size a text may take before it is cut, in points: 60 % of
// `points`, never below 5.
double floor_points(double points);

// Sets every text of `texts` in the size at which it fits its box, in whole
// thousandths of an inch of em below its own size (what a page copy
// records), as ControlSpec describes; a left-aligned text that does not fit
// at its floor is cut after its last whole character, a guarded one with its
// guards after that character. The bottom of each auto-height box is then set
// from the size taken.
// Only the texts of alignment `align` are set; a group is set with its first text.
void fit_texts(std::vector<PlacingText>& texts, Align align, FontLibrary& fonts);

}  // namespace pgw52
