// The printers' calibrations of the configuration file, [calibration."PRINTER"]
// tables of offset_x, offset_y, scale_x and scale_y, checked against the
// check report: a calibration that would push a control off the paper is
// refused.
#pragma once

#include <string>

#include "config/options.hpp"
#include "platform/report/page_calibration.hpp"

namespace pgw52::config {

// Throws UsageError naming the file, line and column of the first fault.
PrinterCalibrations read_calibrations(const Config& cfg, bool landscape);

// Empty when the calibration keeps every control of the check report on the
// paper, else why not.
std::string check_report_off_paper(const PageCalibration& calibration, bool landscape);

}  // namespace pgw52::config
