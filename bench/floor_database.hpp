// The floor's bare access to the SQLite file: the connection opened with the
// run's own durability (WAL, synchronous FULL, foreign keys on) and prepared
// statements that bind, step and read every column of their rows.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pgw52::bench {

class FloorDatabase {
 public:
  explicit FloorDatabase(const std::string& path);  // throws std::runtime_error
  ~FloorDatabase();
  FloorDatabase(const FloorDatabase&) = delete;
  FloorDatabase& operator=(const FloorDatabase&) = delete;

  void exec(const char* sql);  // throws with the database's message
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class FloorStatement {
 public:
  FloorStatement(FloorDatabase& db, const std::string& sql);  // prepared once, kept
  ~FloorStatement();
  FloorStatement(const FloorStatement&) = delete;
  FloorStatement& operator=(const FloorStatement&) = delete;

  FloorStatement& text(int index, std::string_view value);
  FloorStatement& real(int index, double value);
  FloorStatement& integer(int index, std::int64_t value);
  bool row();    // steps once: true while a row came; throws on a database error
  void done();   // steps a statement without rows to its end, then resets it
  void reset();  // ready to bind again
  std::string column(int c) const;
  int index_of(std::string_view name) const;  // result column by its name; throws when absent
  double number(int c) const { return sqlite3_column_double(st_, c); }
  std::int64_t whole(int c) const { return sqlite3_column_int64(st_, c); }
  // Reads every column of the current row, as the run reads a whole record.
  std::size_t read_row() const;
  int changes() const { return sqlite3_changes(sqlite3_db_handle(st_)); }

 private:
  sqlite3_stmt* st_ = nullptr;
  std::string sql_;
};

// Column names and declared types of a table, in order.
struct TableColumn {
  std::string name, type;
};
std::vector<TableColumn> table_columns(FloorDatabase& db, const std::string& table);

}  // namespace pgw52::bench
