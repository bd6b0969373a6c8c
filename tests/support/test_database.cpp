/*
 * Builds one database per object and opens a new connection for each access, so the helpers see
 * what other connections have committed but not their open transactions. Setup and connection
 * problems throw, while a failing statement in sql() becomes a gtest failure.
 */
#include "support/test_database.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "services/schema.hpp"

namespace pgw52::test {
namespace {
// Together with the process id it keeps names apart within and between running test processes:
// process 812 makes pgw52_t812_0, then pgw52_t812_1.
std::atomic<int> counter{0};
}

TestDatabase::TestDatabase() {
  const char* pg = std::getenv("PGW52_TEST_POSTGRES");
  std::string error;
  if (pg && *pg) {
    pg_admin_ = pg;
    pg_name_ = "pgw52_t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    auto admin = open_connection(pg_admin_, false, error);
    if (!admin) throw std::runtime_error("test server: " + error);
    // Process ids come round again, and CREATE DATABASE would fail on a leftover of the same name.
    admin->execute("DROP DATABASE IF EXISTS " + pg_name_);
    if (!admin->execute("CREATE DATABASE " + pg_name_)) throw std::runtime_error(admin->last_error());
    // The admin URI ends with the database name: replace it.
    const auto slash = pg_admin_.rfind('/');
    // Searching from the last slash keeps the parameters: .../admin?a=b becomes
    // .../pgw52_t812_0?a=b.
    const auto query = pg_admin_.find('?', slash);
    target_ = pg_admin_.substr(0, slash + 1) + pg_name_ +
              (query == std::string::npos ? std::string() : pg_admin_.substr(query));
  } else {
    target_ = dir_.file("empresa.db");
  }
  auto c = open_connection(target_, true, error);
  if (!c) throw std::runtime_error("test database: " + error);
  if (!create_schema(*c, error)) throw std::runtime_error("test schema: " + error);
}

// FORCE ends sessions still open on the database, which would otherwise block the drop. An SQLite
// file goes with dir_.
TestDatabase::~TestDatabase() {
  if (pg_name_.empty()) return;
  std::string error;
  if (auto admin = open_connection(pg_admin_, false, error))
    admin->execute("DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)");
}

std::unique_ptr<Connection> TestDatabase::connect() const {
  std::string error;
  auto c = open_connection(target_, false, error);
  if (!c) throw std::runtime_error("test database: " + error);
  return c;
}

std::unique_ptr<DataModule> TestDatabase::module() const { return std::make_unique<DataModule>(connect()); }

// ASSERT_TRUE returns from this function alone; the calling test runs on unless it checks for the
// failure.
void TestDatabase::sql(const std::string& statements) const {
  auto c = connect();
  ASSERT_TRUE(c->execute(statements)) << c->last_error() << "\n" << statements;
}

Rows query_rows(Connection& c, const std::string& sql) {
  auto st = c.prepare(sql);
  if (!st) throw std::runtime_error(c.last_error() + "\n" + sql);
  Rows rows;
  Step r;
  while ((r = st->step()) == Step::Row) {
    std::vector<std::string> row;
    for (int i = 0; i < st->column_count(); ++i) row.push_back(st->column_text(i));
    rows.push_back(std::move(row));
  }
  // An error midway ends the loop too; without this test the rows read so far would pass for the
  // full result.
  if (r == Step::Error) throw std::runtime_error(c.last_error() + "\n" + sql);
  return rows;
}

Rows TestDatabase::rows(const std::string& sql) const { return query_rows(*connect(), sql); }

std::string TestDatabase::value(const std::string& sql) const {
  auto c = connect();
  auto st = c->prepare(sql);
  if (!st || st->step() != Step::Row) return "<none>";
  return st->column_text(0);
}

}  // namespace pgw52::test
