// Statements of the data module mark their parameters with "?"; the server
// numbers them ($1, $2, ...). This turns one form into the other.
#pragma once

#include <string>
#include <string_view>

namespace pgw52 {

// Replaces every "?" outside quoted literals, quoted identifiers, dollar-quoted
// texts and comments by $1..$n, in order; `count` receives n.
std::string number_placeholders(std::string_view sql, int& count);

}  // namespace pgw52
