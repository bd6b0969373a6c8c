// The id that names one run in its error log lines, its summary and the
// cheque register.
#pragma once

#include <string>
#include <string_view>

namespace pgw52 {

// A new run id: the time it started (UTC) and a random part, "20261222T151502Z-5f3a9c1e".
std::string new_run_id();
// Whether `text` has the shape of such an id.
bool is_run_id(std::string_view text);

}  // namespace pgw52
