#include "services/connection.hpp"
#include "services/sqlite_connection.hpp"

namespace pgw52 {

std::unique_ptr<Connection> open_connection_to_read(const std::string& target, std::string& error) {
  // A server's database is read over the same connection as it is written.
  if (is_postgres_uri(target)) return open_connection(target, false, error);
  return open_sqlite_to_read(target, error);
}

}  // namespace pgw52
