// The printers' calibrations of the configuration file, [calibration."PRINTER"]
// tables of offset_x, offset_y, scale_x and scale_y, checked against the
// report they move: a calibration that would push a control off the paper is
// refused.
#pragma once

#include <functional>
#include <string>

#include "config/options.hpp"
#include "platform/report/page_calibration.hpp"

namespace pgw52::config {

// Why a calibration would push a control of the printed report off the
// paper; empty when it keeps them all on it (check_report_off_paper of the
// check report).
using OffPaper = std::function<std::string(const PageCalibration& calibration, bool landscape)>;

// Throws UsageError naming the file, line and column of the first fault.
PrinterCalibrations read_calibrations(const Config& cfg, bool landscape, const OffPaper& off_paper);

}  // namespace pgw52::config
