/*
 * Chooses the database by the target's prefix: PostgreSQL URIs go to postgres_part(), anything
 * else to SQLite.
 */
#include "services/connection.hpp"
#include "services/postgres_part.hpp"
#include "services/sqlite_connection.hpp"

namespace pgw52 {

bool is_postgres_uri(std::string_view t) { return t.starts_with("postgresql://") || t.starts_with("postgres://"); }

std::unique_ptr<Connection> open_connection(const std::string& target, bool create, std::string& error) {
  if (!is_postgres_uri(target)) return open_sqlite(target, create, error);
  // Filled by the call but not passed on; callers get only `error`.
  bool needs_password = false;
  return postgres_part().open(target, std::string(), error, needs_password);
}

}  // namespace pgw52
