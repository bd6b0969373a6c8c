#include "data/decimal.hpp"

#include <limits>

namespace pgw52 {

std::optional<Int64> parse_decimal(std::string_view text, DecimalRange range) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative && range.min >= 0) return std::nullopt;
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Gathered as a negative number: the most negative 64-bit number has no positive twin.
  constexpr Int64 kLowest = std::numeric_limits<Int64>::min();
  Int64 n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (n < (kLowest + digit) / 10) return std::nullopt;  // beyond any 64-bit number
    n = n * 10 - digit;
  }
  if (!negative) {
    if (n == kLowest) return std::nullopt;
    n = -n;
  }
  if (n < range.min || n > range.max) return std::nullopt;
  return n;
}

}  // namespace pgw52
