/*
 * Statements go through a bind, step, read and reset cycle. The bind methods return the statement,
 * so calls chain straight into row or done, and column values can be read from a row that came
 * until the next step or reset. A failure to open, prepare or step becomes a std::runtime_error
 * that starts with what was attempted. Statements borrow the connection and do not own it.
 */
#include "floor_database.hpp"

#include <stdexcept>

namespace pgw52::bench {

FloorDatabase::FloorDatabase(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. It carries the message and still
    // has to be closed, so the text is copied first.
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + path + ": " + why);
  }
  // A lock held by another connection is waited for up to 30 seconds before a statement fails as
  // busy.
  sqlite3_busy_timeout(db_, 30000);
  exec("PRAGMA journal_mode = WAL");
  exec("PRAGMA synchronous = FULL");
  exec("PRAGMA foreign_keys = ON");
}

FloorDatabase::~FloorDatabase() { sqlite3_close_v2(db_); }

void FloorDatabase::exec(const char* sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    const std::string why = msg ? msg : sqlite3_errmsg(db_);
    sqlite3_free(msg);
    throw std::runtime_error(std::string(sql) + ": " + why);
  }
}

FloorStatement::FloorStatement(FloorDatabase& db, const std::string& sql) : sql_(sql) {
  if (sqlite3_prepare_v3(db.handle(), sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st_, nullptr) !=
      SQLITE_OK)
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db.handle()));
}

FloorStatement::~FloorStatement() { sqlite3_finalize(st_); }

FloorStatement& FloorStatement::text(int index, std::string_view value) {
  // An empty view may hold a null pointer, and SQLite would bind that as NULL instead of an empty
  // text.
  if (value.empty())
    sqlite3_bind_text(st_, index, "", 0, SQLITE_STATIC);
  else
    sqlite3_bind_text(st_, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
  return *this;
}

FloorStatement& FloorStatement::real(int index, double value) {
  sqlite3_bind_double(st_, index, value);
  return *this;
}

FloorStatement& FloorStatement::integer(int index, std::int64_t value) {
  sqlite3_bind_int64(st_, index, value);
  return *this;
}

bool FloorStatement::row() {
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw std::runtime_error(sql_ + ": " + sqlite3_errmsg(sqlite3_db_handle(st_)));
}

void FloorStatement::done() {
  while (row()) {
  }
  reset();
}

void FloorStatement::reset() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

std::string FloorStatement::column(int c) const {
  // The text call comes first because it may convert the value, and the byte count must be that of
  // the converted text.
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
  return t ? std::string(t, std::size_t(sqlite3_column_bytes(st_, c))) : std::string();
}

int FloorStatement::index_of(std::string_view name) const {
  for (int c = 0; c < sqlite3_column_count(st_); ++c)
    if (name == sqlite3_column_name(st_, c)) return c;
  throw std::runtime_error(sql_ + ": no column " + std::string(name));
}

std::size_t FloorStatement::read_row() const {
  // Texts and blobs count their length, an integer its lowest bit, a positive real 1. A row of
  // 'ABC', 7, 2.5 and NULL gives 3 + 1 + 1 + 0 = 5, so the sum depends on every value read.
  std::size_t bytes = 0;
  const int n = sqlite3_column_count(st_);
  for (int c = 0; c < n; ++c) {
    switch (sqlite3_column_type(st_, c)) {
      case SQLITE_INTEGER: bytes += std::size_t(sqlite3_column_int64(st_, c) & 1); break;
      case SQLITE_FLOAT: bytes += sqlite3_column_double(st_, c) > 0 ? 1 : 0; break;
      case SQLITE_NULL: break;
      default: sqlite3_column_text(st_, c); bytes += std::size_t(sqlite3_column_bytes(st_, c));
    }
  }
  return bytes;
}

std::vector<TableColumn> table_columns(FloorDatabase& db, const std::string& table) {
  FloorStatement st(db, "SELECT name, type FROM pragma_table_info(?)");
  st.text(1, table);
  std::vector<TableColumn> columns;
  while (st.row()) columns.push_back({st.column(0), st.column(1)});
  if (columns.empty()) throw std::runtime_error("table " + table + " not found");
  return columns;
}

}  // namespace pgw52::bench
