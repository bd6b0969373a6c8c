/*
 * Chooses the backend by the target's prefix: PostgreSQL URIs first, everything else is opened as
 * SQLite.
 */
#include "services/connection.hpp"
#include "services/postgres_connection.hpp"
#include "services/sqlite_connection.hpp"

namespace pgw52 {

std::unique_ptr<Connection> open_connection(const std::string& target, bool create, std::string& error) {
  // `create` is not passed on here.
  if (is_postgres_uri(target)) return open_postgres(target, error);
  return open_sqlite(target, create, error);
}

}  // namespace pgw52
