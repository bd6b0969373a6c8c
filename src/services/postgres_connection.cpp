#include "services/postgres_connection.hpp"

namespace pgw52 {

bool is_postgres_uri(std::string_view t) {
  return t.starts_with("postgresql://") || t.starts_with("postgres://");
}

std::unique_ptr<Connection> open_postgres(const std::string&, std::string& error) {
  error = "this build has no PostgreSQL database support";
  return nullptr;
}

}  // namespace pgw52
