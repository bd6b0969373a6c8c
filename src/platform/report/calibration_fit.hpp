// Whether a printer's calibration keeps every control of a report on the
// paper, in every place that a band can take on a page.
#pragma once

#include <string>

#include "platform/report/font_library.hpp"
#include "platform/report/page_calibration.hpp"
#include "platform/report/report_layout.hpp"

namespace pgw52 {

// Empty when every control's designed box, moved as the calibration says,
// stays on the paper; otherwise which control would leave it, and where.
std::string control_off_paper(const ReportLayout& layout, bool landscape, const PageCalibration& calibration,
                              FontLibrary& fonts);

}  // namespace pgw52
