#pragma once

#include "services/connection.hpp"

namespace pgw52 {

// The embedded database: one SQLite file, write-ahead log, full synchronous
// commits (a committed order survives a crash or power loss).
std::unique_ptr<Connection> open_sqlite(const std::string& path, bool create, std::string& error);

// The same file for a command that only reads: a file that the program may
// not write is read all the same, nothing of the file is set, and a database
// in a folder where no file can be made is read as it is, without its lock.
std::unique_ptr<Connection> open_sqlite_to_read(const std::string& path, std::string& error);

}  // namespace pgw52
