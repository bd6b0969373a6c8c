// The calibration sheet of a printer: the boxes of the check region as thin
// frames at their designed places, a ruler in thousandths of an inch along the
// top and the left edge, crosses at known points, and the offsets the sheet
// was printed with. Laid over a blank form, it shows how far the printer
// puts the check beside the form's boxes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/report/band_placer.hpp"
#include "platform/report/font_library.hpp"
#include "platform/report/page_calibration.hpp"
#include "platform/report/page_model.hpp"

namespace pgw52 {

struct SheetPoint {
  Long x, y;
};
// The known points that carry a cross, far apart so that the distances
// between them also show a printer that stretches the page.
inline constexpr SheetPoint kSheetCrosses[] = {{1000, 2500}, {7500, 2500}, {1000, 13000}, {7500, 13000}};

struct SheetValues {
  std::string printer;                   // UTF-8
  PageCalibration configured;            // the printer's calibration in the configuration
  std::optional<PageCalibration> trial;  // the one the sheet is printed with, when not the configured
};

struct CalibrationSheet {
  Page page;                     // texts, on the check report's paper
  std::vector<Stroke> strokes;   // frames, ruler and crosses
  PageCalibration printed_with;  // the calibration to draw it with
};

CalibrationSheet calibration_sheet(const SheetValues& values, FontLibrary& fonts);

// The boxes of the check region at their designed places on the paper (the
// boxes of the pre-printed form), in the order of the layout's controls.
std::vector<ControlBox> check_region_boxes(FontLibrary& fonts);

}  // namespace pgw52
