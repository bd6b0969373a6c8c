#pragma once

#include "services/connection.hpp"

namespace pgw52 {

// True for a libpq connection URI (postgresql:// or postgres://).
bool is_postgres_uri(std::string_view target);

// The shared server database over libpq. The password comes from libpq's own
// means (password file, PGPASSWORD); it is never taken from the command line.
std::unique_ptr<Connection> open_postgres(const std::string& uri, std::string& error);

}  // namespace pgw52
