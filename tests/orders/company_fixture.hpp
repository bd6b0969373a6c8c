// The sample company on a real test database, ready for the order cycle.
#pragma once

#include <gtest/gtest.h>

#include "orders/cycle_harness.hpp"
#include "services/demo_company.hpp"

namespace pgw52::test {

// Loads the sample company into a test database.
inline void load_company(const TestDatabase& db) {
  auto c = db.connect();
  std::string error;
  ASSERT_TRUE(load_demo_company(*c, error)) << error;
}

class CompanyTest : public ::testing::Test {
 protected:
  void SetUp() override { load_company(db_); }
  // One value of a query, as text.
  std::string value(const std::string& sql) const { return db_.value(sql); }
  // Makes reading `table` stop with a real fault of the database: the table
  // becomes a view whose rows end in an integer overflow at the first row whose
  // text column `column` holds kRowBreaker.
  void break_rows(const std::string& table, const std::string& column) {
    db_.sql("ALTER TABLE " + table + " RENAME TO " + table + "_FILAS");
    db_.sql("CREATE VIEW " + table + " AS SELECT * FROM " + table + "_FILAS WHERE CASE WHEN " + column +
            " = '' THEN 0 ELSE abs(CAST(" + column + " AS BIGINT)) END >= 0");
  }
  static constexpr const char* kRowBreaker = "-9223372036854775808";
  // The database's own text of that fault.
  std::string overflow_text() const { return db_.postgres() ? "bigint out of range" : "integer overflow"; }
  TestDatabase db_;
};

}  // namespace pgw52::test
