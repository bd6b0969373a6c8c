/*
 * Adapts the libpq connection functions to the PostgresPart interface and hands out one stateless
 * object through an entry with C linkage.
 */
#include "services/postgres_part.hpp"

#include <libpq-fe.h>

#include "services/postgres_connection.hpp"

namespace pgw52 {
namespace {

class LibpqPart final : public PostgresPart {
 public:
  std::unique_ptr<Connection> open(const std::string& uri, const std::string& password, std::string& error,
                                   bool& needs_password) const override {
    return open_postgres(uri, password, error, needs_password);
  }
  std::string role(const std::string& uri) const override { return postgres_role(uri); }
  // PQlibVersion gives 150004 for 15.4 (and 90624 for 9.6.24 before 10).
  std::string library_version() const override {
    const int v = PQlibVersion();
    if (v >= 100000) return std::to_string(v / 10000) + "." + std::to_string(v % 10000);
    // 90624 / 100 is 906, whose remainder by 100 is the middle 6; 90624 % 100 leaves 24.
    return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
  }
};

}  // namespace
}  // namespace pgw52

extern "C" const pgw52::PostgresPart* pgw52_postgresql_part() {
  // Built on the first call and shared by later ones; callers borrow the pointer and must not
  // delete it.
  static const pgw52::LibpqPart part;
  return &part;
}
