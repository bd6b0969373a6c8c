// Turns the quoted literals of a statement into parameters, so that statements
// that differ only in their values share one prepared statement, and no value
// is ever compiled as SQL text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pgw52 {

// "... WHERE A = 'x''y'" becomes "... WHERE A = ?" with the value x'y.
// A statement with an unterminated literal is returned unchanged.
std::string parameterize_literals(std::string_view sql, std::vector<std::string>& values);

}  // namespace pgw52
