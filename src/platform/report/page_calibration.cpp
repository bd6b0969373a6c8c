/*
 * Each calibration is filed under a folded name, which decides duplicates and lookups, and under
 * the name as given.
 */
#include "platform/report/page_calibration.hpp"

namespace pgw52 {
namespace {

std::string folded(std::string_view name) {
  std::string out;
  for (char c : clip(name)) out += upper_ascii(c);
  return out;
}

}  // namespace

bool PrinterCalibrations::add(std::string printer, const PageCalibration& calibration) {
  // With "Front" present, "FRONT" folds to the same key and is refused before entries_ changes.
  if (!by_name_.emplace(folded(printer), calibration).second) return false;
  entries_.emplace(std::move(printer), calibration);
  return true;
}

PageCalibration PrinterCalibrations::of(std::string_view printer) const {
  const auto it = by_name_.find(folded(printer));
  return it == by_name_.end() ? PageCalibration{} : it->second;
}

}  // namespace pgw52
