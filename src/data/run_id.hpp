// The id that names one run in its error log lines, its summary and the
// cheque register.
#pragma once

#include <string>

namespace pgw52 {

// A new run id: the time it started (UTC) and a random part, "20261222T151502Z-5f3a9c1e".
std::string new_run_id();

}  // namespace pgw52
