// The check report P1$REPORT: one detail per paid order, the bank check on top
// and the disbursement voucher of the same payment below, two details to a
// portrait page of 8.5 by 14 inches. Its 100 text controls are one data table.
#pragma once

#include "platform/report/report_layout.hpp"

namespace pgw52 {

inline constexpr int kCheckDetailBand = 0;
inline constexpr int kCheckGroupFooterBand = 1;
inline constexpr Long kCheckDetailHeight = 6927;
inline constexpr Long kCheckGroupFooterHeight = 52;

const ReportLayout& check_report_layout();

}  // namespace pgw52
