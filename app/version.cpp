/*
 * Builds the version text from the program's own version, fixed at compile time, and, when asked,
 * the versions that the libraries report at run time.
 */
#include "version.hpp"

#include <cairo.h>
#include <curl/curl.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace pgw52::app {
namespace {

// PQlibVersion gives 150004 for 15.4 (and 90624 for 9.6.24 before 10).
std::string libpq_version() {
  const int v = PQlibVersion();
  if (v >= 100000) return std::to_string(v / 10000) + "." + std::to_string(v % 10000);
  // Three-part scheme: for 90624 the middle part is 906 % 100, which is 6.
  return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
}

}  // namespace

std::string version_text(bool verbose) {
  std::string text = "pgw52 " PGW52_VERSION "\n";
  if (!verbose) return text;
  text += std::string("SQLite ") + sqlite3_libversion() + "\n";
  text += "libpq " + libpq_version() + "\n";
  text += std::string("cairo ") + cairo_version_string() + "\n";
  text += std::string("libcurl ") + curl_version_info(CURLVERSION_NOW)->version + "\n";
  return text;
}

}  // namespace pgw52::app
