/*
 * Checks FNSQLFMT, which turns a value into an SQL text literal, first by its exact output and
 * then by what SQLite makes of it. The fixture stores awkward values through bound parameters, and
 * each test pastes the formatted value into a SELECT. The rows found are compared with those a
 * plain string comparison in C++ picks out, so the expected result does not depend on the function
 * under test.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "services/fnsqlfmt.hpp"

using namespace pgw52;

TEST(Fnsqlfmt, QuotesTheValueAndDoublesItsQuotes) {
  EXPECT_EQ(FNSQLFMT("CIG-0001"), "'CIG-0001'");
  EXPECT_EQ(FNSQLFMT(""), "''");
  EXPECT_EQ(FNSQLFMT("O'Brien"), "'O''Brien'");
  // Each of the two quotes is doubled, which makes four, and the enclosing pair brings it to six.
  EXPECT_EQ(FNSQLFMT("''"), "''''''");
  // A backslash passes through as it is; only the quote is doubled.
  EXPECT_EQ(FNSQLFMT("a\\'b"), "'a\\''b'");
  // The length is given because a plain C string would end at the zero byte. Such a value gives
  // NULL without quotes.
  EXPECT_EQ(FNSQLFMT(std::string_view("A\0B", 3)), "NULL");
}

namespace {

// A real SQLite file holding movements whose consecutive is a hostile value.
class FnsqlfmtOnSqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from sharing a file.
    path_ = std::filesystem::path(::testing::TempDir()) / ("fnsqlfmt_" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(path_);
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    exec("CREATE TABLE MCH (ID INTEGER PRIMARY KEY, MCPCNS TEXT NOT NULL)");
    for (const std::string& value : values_) insert(value);
    // O'BRIEN now stands on two rows, so a correct SELECT for it has to return two ids.
    insert(values_[1]);  // one value on two movements
  }
  void TearDown() override {
    sqlite3_close(db_);
    std::filesystem::remove(path_);
  }

  void exec(const char* sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
  }
  void insert(const std::string& value) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO MCH (MCPCNS) VALUES (?)", -1, &st, nullptr), SQLITE_OK);
    // Binding with an explicit size stores the bytes as they are, without any quoting.
    sqlite3_bind_text(st, 1, value.data(), int(value.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    ids_.push_back(sqlite3_last_insert_rowid(db_));
    stored_.push_back(value);
  }
  // Rows the statement selects; fails the test if the text holds more than one statement.
  std::vector<long long> select_ids(const std::string& sql) {
    std::vector<long long> ids;
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &st, &tail);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
    if (rc != SQLITE_OK) return ids;
    // SQLite prepares only the first statement and points tail at the rest. A value that broke out
    // of its quotes and added a statement would leave text here.
    EXPECT_EQ(std::string(tail), "") << "text left after the statement: " << sql;
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return ids;
  }
  // Byte-for-byte comparison in insertion order, which matches the ORDER BY ID of the query.
  std::vector<long long> ids_equal_to(const std::string& value) const {
    std::vector<long long> ids;
    for (std::size_t i = 0; i < stored_.size(); ++i)
      if (stored_[i] == value) ids.push_back(ids_[i]);
    return ids;
  }

  // The second entry is inserted twice by its index, so the order matters. The last text uses an
  // octal escape, which ends after three digits; a hex escape would take in the A that follows.
  const std::vector<std::string> values_ = {
      "CIG-0001",
      "O'BRIEN",
      "'",
      "''",
      "' OR '1'='1",
      "x'; DROP TABLE MCH; --",
      "-- comment",
      "a\\",
      "\\'",
      "a;b",
      "C\\' OR 1=1 --",
      "/* open",
      "  leading",
      "trailing  ",
      "",
      "%",
      "_",
      "\"double\"",
      "line\r\nbreak",
      "\321ANDU",  // Windows-1252 text
  };
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  // Runs parallel to stored_: the same index gives the row id and the value of one insert.
  std::vector<long long> ids_;
  std::vector<std::string> stored_;
};

}  // namespace

TEST_F(FnsqlfmtOnSqlite, SelectsExactlyTheRowsEqualToEachHostileValue) {
  std::vector<std::string> probes = values_;
  probes.emplace_back("x' OR ''='");  // stored nowhere: must select nothing
  probes.emplace_back("leading");     // differs from a stored value only by blanks
  probes.emplace_back("trailing");
  for (const auto& v : probes) {
    const std::string sql = "SELECT ID FROM MCH WHERE MCH.MCPCNS = " + FNSQLFMT(v) + " ORDER BY ID";
    EXPECT_EQ(select_ids(sql), ids_equal_to(v)) << sql;
  }
  // Run after all probes, this shows that none of them removed or added a row.
  EXPECT_EQ(select_ids("SELECT ID FROM MCH ORDER BY ID"), ids_) << "table damaged";
}

TEST_F(FnsqlfmtOnSqlite, ValueWithAZeroByteSelectsNothing) {
  // Ten bytes: eight of CIG-0001, the zero byte and the x. CIG-0001 itself is stored, so a value
  // cut off at the zero byte would find that row; a comparison with NULL matches none.
  const std::string v("CIG-0001\0x", 10);
  EXPECT_TRUE(select_ids("SELECT ID FROM MCH WHERE MCH.MCPCNS = " + FNSQLFMT(v)).empty());
}
