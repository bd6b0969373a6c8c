// How one printer needs the pages moved so that the check lands on its
// pre-printed form: an offset and a scale applied to the whole page when it is
// drawn for that printer (the preview, the print file, the printer itself).
// The recorded pages and their page copies never carry it.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "data/fields.hpp"

namespace pgw52 {

struct PageCalibration {
  Long offset_x = 0, offset_y = 0;      // thousandths of an inch; positive: right and down
  double scale_x = 1.0, scale_y = 1.0;  // from the paper's top left corner

  // Where a point of the page, in thousandths of an inch, lands on the paper.
  double x(double page_x) const { return offset_x + scale_x * page_x; }
  double y(double page_y) const { return offset_y + scale_y * page_y; }
  bool moves() const { return *this != PageCalibration{}; }
  bool operator==(const PageCalibration&) const = default;
};

// The calibrations of the configuration, by printer name. Names are compared
// as the print system compares them: letter case does not count (nor, as
// everywhere, trailing blanks).
class PrinterCalibrations {
 public:
  // False when a printer of that name (in any case) is already there.
  bool add(std::string printer, const PageCalibration& calibration);
  // The printer's calibration; none (nothing moves) when it has no entry.
  PageCalibration of(std::string_view printer) const;
  bool empty() const { return by_name_.empty(); }
  const std::map<std::string, PageCalibration>& entries() const { return entries_; }  // as configured

 private:
  std::map<std::string, PageCalibration> by_name_;  // upper-case name
  std::map<std::string, PageCalibration> entries_;
};

}  // namespace pgw52
