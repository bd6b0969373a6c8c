// The check report P1$REPORT: one detail per paid order, the bank check on top
// and the disbursement voucher of the same payment below, two details to a
// portrait page of 8.5 by 14 inches. Its 100 text controls are one data table.
#pragma once

#include <string>

#include "platform/report/page_calibration.hpp"
#include "platform/report/report_layout.hpp"

namespace pgw52 {

inline constexpr int kCheckDetailBand = 0;
inline constexpr int kCheckGroupFooterBand = 1;
inline constexpr Long kCheckDetailHeight = 6927;
inline constexpr Long kCheckGroupFooterHeight = 52;
// The check region, the values that must fall into the boxes of the
// pre-printed form: the first seven controls of the detail band (amount in
// figures, year, month, day, payee, the two lines of the amount in words).
inline constexpr std::size_t kCheckRegionControls = 7;

const ReportLayout& check_report_layout();

// Empty when the calibration keeps every control of the check report on the
// paper, else why not.
std::string check_report_off_paper(const PageCalibration& calibration, bool landscape);

}  // namespace pgw52
