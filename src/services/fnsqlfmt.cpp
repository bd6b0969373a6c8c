/*
 * Builds a quoted SQL literal in one pass over the value: O'Neil becomes 'O''Neil', and an empty
 * value becomes ''.
 */
#include "services/fnsqlfmt.hpp"

namespace pgw52 {

std::string FNSQLFMT(std::string_view value) {
  if (value.find('\0') != std::string_view::npos) return "NULL";
  std::string literal;
  literal.reserve(value.size() + 2);
  literal += '\'';
  for (const char c : value) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  literal += '\'';
  return literal;
}

}  // namespace pgw52
