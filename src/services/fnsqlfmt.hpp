// SQL literal for a value compared in a statement's condition.
#pragma once

#include <string>
#include <string_view>

namespace pgw52 {

// The SQL string literal that, written after "= " in a condition, matches
// exactly `value`: the value between single quotes, each single quote doubled.
// Every other character, backslash, semicolon and "--" included, stays inside
// the literal (the dialects in use read backslash as a plain character).
// No text of the system holds a zero byte, and a PostgreSQL text column cannot;
// a value that holds one gives NULL, which equals no row, rather than a literal
// that the database would cut short and so match a different value.
std::string FNSQLFMT(std::string_view value);

}  // namespace pgw52
