// A real database with the check run's schema for one test: an SQLite file
// in a temporary folder, or, when PGW52_TEST_POSTGRES names a server, a fresh
// database on that server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "services/connection.hpp"
#include "services/data_module.hpp"
#include "support/temp_dir.hpp"

namespace pgw52::test {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a query, each column as text; throws std::runtime_error with
// the database's message when the query fails.
Rows query_rows(Connection& c, const std::string& sql);

class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  // Where the database is: a file path or a connection URI.
  const std::string& target() const { return target_; }
  // A new connection to it, and a data module over a new connection.
  std::unique_ptr<Connection> connect() const;
  std::unique_ptr<DataModule> module() const;
  // Runs statements directly, failing the test when they fail.
  void sql(const std::string& statements) const;
  // The first value of a query, as text ("<none>" without a row).
  std::string value(const std::string& sql) const;
  // Every row of a query on a new connection (see query_rows).
  Rows rows(const std::string& sql) const;
  bool postgres() const { return !pg_name_.empty(); }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string target_;
  std::string pg_admin_;  // server to drop the database on, when on PostgreSQL
  std::string pg_name_;
};

}  // namespace pgw52::test
