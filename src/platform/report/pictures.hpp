// Display pictures of report controls.
//
//   "sN"      text, at most N characters; longer text is cut.
//   "nW[b]"   whole number right-aligned in W positions, no digit grouping
//             ("n4b", "n2b"); with "b" a zero shows blank.
//   "nW.D[b]" number with D decimals after a period and its whole part grouped
//             in threes by commas, right-aligned in W positions ("N15.2B").
//   "n$W"     whole number grouped in threes by commas with a dollar sign
//             directly before its first digit, right-aligned in W positions
//             ("N$16": 1234567 gives six blanks and "$1,234,567").
// Letters may be upper or lower case. A negative number carries a leading
// minus inside its W positions. A number that does not fit in its positions
// is shown in full, the picture widened for it (1234567890.5 through
// "N15.2B" gives "1,234,567,890.50"), never with cut digits; only a number
// beyond what a report can show (not finite, 10^18 and more) shows W "#".
#pragma once

#include <string>
#include <string_view>

#include "platform/report/field_binding.hpp"

namespace pgw52 {

struct Picture {
  enum class Kind { text, number };
  Kind kind = Kind::text;
  int width = 0;  // characters shown (text) or positions (number)
  int decimals = 0;
  bool grouped = false;
  bool currency = false;  // "$" before the first digit
  bool blank_zero = false;
};

// Throws std::invalid_argument naming the picture when it is not one of the above.
Picture parse_picture(std::string_view picture);

// The value shown through the picture (Windows-1252). A number picture reads
// `number` of a numeric value, otherwise the number written in its text.
std::string format_picture(const Picture& picture, const FieldValue& value);

// The number written in a field's text ("5 " gives 5); 0 when it holds none.
Real number_in_text(std::string_view text);

}  // namespace pgw52
