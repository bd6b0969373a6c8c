// The values that a report's bound controls show, read at the moment of each print.
#pragma once

#include <string>
#include <string_view>

#include "data/fields.hpp"

namespace pgw52 {

// One field's current value. `text` is Windows-1252; a numeric field also
// carries its number (and `numeric` is set), otherwise number pictures parse
// the number from the text.
struct FieldValue {
  std::string text;
  Real number = 0;
  bool numeric = false;
};

// Gives the current value of a field by its name ("LOC:N_CHEQUE").
struct FieldBinding {
  virtual ~FieldBinding() = default;
  virtual FieldValue value(std::string_view field) const = 0;
};

}  // namespace pgw52
