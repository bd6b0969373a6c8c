#pragma once

#include "services/connection.hpp"

namespace pgw52 {

// The shared server database over libpq. The password comes from libpq's own
// means (password file, PGPASSWORD); it is never taken from the command line.
std::unique_ptr<Connection> open_postgres(const std::string& uri, std::string& error);

// The same with the password of the URI's role as the user typed it at a
// login (kept out of the URI and of every message). `needs_password` tells
// that the server asked for a password that neither libpq's means nor
// `password` gave, or refused the one given.
std::unique_ptr<Connection> open_postgres(const std::string& uri, const std::string& password, std::string& error,
                                          bool& needs_password);

// The role a connection URI connects as: its user, else libpq's default (the
// operating-system login).
std::string postgres_role(const std::string& uri);

}  // namespace pgw52
