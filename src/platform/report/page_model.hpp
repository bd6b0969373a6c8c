// A finished page: the texts placed on it, in page coordinates (thousandths
// of an inch from the paper's top left corner).
#pragma once

#include <string>
#include <vector>

#include "platform/report/report_layout.hpp"

namespace pgw52 {

struct PlacedText {
  std::string text;                               // Windows-1252, as shown through its picture
  Long left = 0, top = 0, right = 0, bottom = 0;  // the control's box; text is clipped to it
  Align align = Align::left;
  Long indent = 0;
  FontSpec font;  // fully resolved: face, size and weight all set

  // Where the text's reference point lies: its left end for left alignment,
  // its right end for right alignment; its top is the box's top.
  Long anchor_x() const { return align == Align::left ? left + indent : right - indent; }
};

struct Page {
  Long width = 0, height = 0;
  std::vector<PlacedText> texts;
};

// A straight line on a sheet the program draws for itself (the calibration
// sheet); report pages hold texts only.
struct Stroke {
  Long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Long width = 5;  // thousandths of an inch
};

}  // namespace pgw52
