#pragma once

#include "services/connection.hpp"

namespace pgw52 {

// The embedded database: one SQLite file, write-ahead log, full synchronous
// commits (a committed order survives a crash or power loss).
std::unique_ptr<Connection> open_sqlite(const std::string& path, bool create, std::string& error);

}  // namespace pgw52
