// Prints a calibration sheet: a PDF of it in a page folder of its own,
// released to the printer (or into the printer's print file).
#pragma once

#include <string_view>

#include "document/calibration_sheet.hpp"
#include "platform/printer.hpp"

namespace pgw52::app {

// The job's title, which the print server shows in its queue.
inline constexpr std::string_view kSheetJobTitle = "PGW52 calibracion";

// Never throws: a sheet that cannot be drawn or printed gives ok false and why.
PrintResult print_calibration_sheet(const CalibrationSheet& sheet, const Printer& printer);

}  // namespace pgw52::app
