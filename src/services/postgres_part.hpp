// The part of the data module that talks with a PostgreSQL server through
// libpq. The pgw52 program loads it from a module of its own the first time a
// database is a server's, so that a run on an SQLite file never maps libpq;
// the tests and the desktop have it linked in.
#pragma once

#include <memory>
#include <string>

#include "services/connection.hpp"

namespace pgw52 {

class PostgresPart {
 public:
  virtual ~PostgresPart() = default;
  // A connection to the database of `uri`, with the password the user typed
  // at a login or none (see open_postgres).
  virtual std::unique_ptr<Connection> open(const std::string& uri, const std::string& password, std::string& error,
                                           bool& needs_password) const = 0;
  // The role the URI connects as (see postgres_role).
  virtual std::string role(const std::string& uri) const = 0;
  // libpq's version as this process loaded it: "15.4".
  virtual std::string library_version() const = 0;
};

// The part of this process; throws ModuleFault when its module cannot be loaded.
const PostgresPart& postgres_part();

}  // namespace pgw52

// The module's one entry: the part it holds.
extern "C" const pgw52::PostgresPart* pgw52_postgresql_part();
