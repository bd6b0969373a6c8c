// A report described as data: its paper, print area, bands and text controls.
// Positions and sizes are in thousandths of an inch.
#pragma once

#include <string>
#include <vector>

#include "data/fields.hpp"

namespace pgw52 {

inline constexpr Long kAutoSize = -1;  // width or height taken from the picture and font

enum class BandKind { detail, group_footer };
enum class Align { left, right };

// A font as the layout gives it. Empty face, size 0 or weight 0 take the
// report's font.
struct FontSpec {
  std::string face;
  double size = 0;  // points
  int weight = 0;   // 400 regular, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  Long color = 0;  // 0x00BBGGRR
};

struct BandSpec {
  BandKind kind = BandKind::detail;
  Long height = 0;
};

// A text control: either a fixed caption or a field shown through a picture.
// x and y are measured from the top left corner of its band.
struct ControlSpec {
  int band = 0;  // index into ReportLayout::bands
  Long x = 0, y = 0;
  Long width = kAutoSize, height = kAutoSize;
  Align align = Align::left;
  Long indent = 0;  // left: text starts this far in; right: ends this far in
  FontSpec font;
  std::string picture;  // for a bound field
  std::string field;    // bound field name; empty for a caption
  std::string caption;  // Windows-1252
  // A text that does not fit its box is set in the largest smaller size of
  // its face at which it fits, down to a floor of 60 % of its size (never
  // below 5 points); only below the floor is a left-aligned text cut after its
  // last whole character; where a fixed height, or the line below, leaves
  // less room than the floor's size needs, it is set smaller still rather
  // than have its letters cut. A text kept whole (money: figures, words,
  // values), any right-aligned text and any number picture have no floor:
  // they are never cut.
  bool keep_whole = false;
  // Controls of one group (non-zero) are set together in one size: the
  // largest, not above their font's, at which the text of each fits its box.
  int fit_group = 0;
  // A guarded text (guard non-zero, such as '*'): the field holds a body
  // between runs of guard characters ("*** NAME **********"). The picture
  // applies to the body. The body is never cut while a size above the floor
  // holds it: the closing run gives up guards first (down to as many as the
  // opening run has), then the text is set smaller; below the floor the body
  // is cut and the guards follow its last character, so the line never ends
  // open.
  char guard = 0;
};

struct ReportLayout {
  std::string name;
  Long paper_width = 8500, paper_height = 11000;  // portrait
  Long area_left = 0, area_top = 0;
  Long area_width = 0;              // 0: the paper's width less the left edge
  Long area_height = 0;             // 0: the paper's height less the top edge
  FontSpec font{"Arial", 10, 400};  // report font
  std::string break_field;          // group break field; empty: no break group
  std::vector<BandSpec> bands;
  std::vector<ControlSpec> controls;
};

}  // namespace pgw52
