/*
 * Builds the text from the fixed program line and, when verbose, versions asked of SQLite and
 * cairo by function call, since their header macros would tell only what was compiled against.
 */
#include "version.hpp"

#include <cairo.h>
#include <sqlite3.h>

#include "platform/mail/mail_part.hpp"
#include "services/postgres_part.hpp"

namespace pgw52::app {

std::string version_text(bool verbose) {
  std::string text = "pgw52 " PGW52_VERSION "\n";
  if (!verbose) return text;
  text += std::string("SQLite ") + sqlite3_libversion() + "\n";
  text += "libpq " + postgres_part().library_version() + "\n";
  text += std::string("cairo ") + cairo_version_string() + "\n";
  text += "libcurl " + mail_part().library_version() + "\n";
  return text;
}

}  // namespace pgw52::app
