// `pgw52 --version`: the program's version, and with --verbose the versions of
// the libraries it runs on as this process loaded them.
#pragma once

#include <string>

namespace pgw52::app {

// "pgw52 0.1\n", and with `verbose` one line each for SQLite, libpq, cairo and libcurl.
std::string version_text(bool verbose);

}  // namespace pgw52::app
