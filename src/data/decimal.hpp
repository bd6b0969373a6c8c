// Whole numbers as a person types them: plain decimal digits, so that what is
// read is the number that was typed. Leading zeros name the same number
// ("01001" is 1001); a minus sign leads a number below 0 where the range has
// one. Prefixes of other bases ("0x", "0b"), exponents, digit separators, a
// plus sign and blanks are no number at all.
#pragma once

#include <optional>
#include <string_view>

#include "data/fields.hpp"

namespace pgw52 {

struct DecimalRange {
  Int64 min = 0, max = 0;
};

// The number `text` names, when it is one within `range`.
std::optional<Int64> parse_decimal(std::string_view text, DecimalRange range);

}  // namespace pgw52
