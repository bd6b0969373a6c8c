#include "services/sqlite_connection.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <string>

namespace pgw52 {
namespace {

// The text of the connection's last error, shared with its statements: a
// statement whose rows stop through a fault tells why through the connection.
using ErrorText = std::shared_ptr<std::string>;

// A write, a begin or a commit that the database file itself cannot take is a
// fault of the platform; anything else (a refused statement, a damaged table
// read, busy files) is the order's.
void note_fault(FaultLatch& latch, int rc, sqlite3* db) {
  FaultKind kind;
  switch (rc & 0xff) {
    case SQLITE_FULL: kind = FaultKind::DiskFull; break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: kind = FaultKind::InputOutput; break;
    case SQLITE_READONLY: kind = FaultKind::ReadOnly; break;
    default: return;
  }
  latch.note(kind, sqlite3_errmsg(db));
}

class SqliteStatement final : public Statement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* st, ErrorText error, FaultLatch& faults)
      : db_(db), st_(st), error_(std::move(error)), faults_(faults) {}
  ~SqliteStatement() override { sqlite3_finalize(st_); }

  void reset() override {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  void bind_null(int i) override { sqlite3_bind_null(st_, i); }
  void bind_text(int i, std::string_view s) override {
    // Most fields of a record are blank: an empty text needs no copy of its own.
    if (s.empty())
      sqlite3_bind_text(st_, i, "", 0, SQLITE_STATIC);
    else
      sqlite3_bind_text(st_, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
  }
  void bind_int(int i, std::int64_t v) override { sqlite3_bind_int64(st_, i, v); }
  void bind_real(int i, double v) override { sqlite3_bind_double(st_, i, v); }
  Step step() override {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return Step::Row;
    if (rc == SQLITE_DONE) {
      changes_ = sqlite3_changes64(db_);
      return Step::Done;
    }
    *error_ = sqlite3_errmsg(db_);  // the connection's last error
    if (!sqlite3_stmt_readonly(st_)) note_fault(faults_, rc, db_);
    return Step::Error;
  }
  int column_count() const override { return sqlite3_column_count(st_); }
  std::string column_name(int c) const override {
    const char* n = sqlite3_column_name(st_, c);
    return n ? n : "";
  }
  bool column_null(int c) const override { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
  bool column_is_number(int c) const override {
    const int type = sqlite3_column_type(st_, c);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
  }
  std::string column_text(int c) const override {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
    return t ? std::string(t, std::size_t(sqlite3_column_bytes(st_, c))) : std::string();
  }
  std::string_view column_view(int c) const override {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
    return t ? std::string_view(t, std::size_t(sqlite3_column_bytes(st_, c))) : std::string_view();
  }
  std::int64_t column_int(int c) const override { return sqlite3_column_int64(st_, c); }
  double column_real(int c) const override { return sqlite3_column_double(st_, c); }
  std::int64_t changes() const override { return changes_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_;
  ErrorText error_;
  FaultLatch& faults_;
  std::int64_t changes_ = 0;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override {
    if (in_transaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
  }

  Backend backend() const override { return Backend::SQLite; }

  std::unique_ptr<Statement> prepare(std::string_view sql) override {
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail) != SQLITE_OK) {
      *error_ = sqlite3_errmsg(db_);
      return nullptr;
    }
    // One statement only: text after the first statement is refused, so that
    // nothing can be appended to a statement.
    if (tail) {
      std::string_view rest(tail, std::size_t(sql.data() + sql.size() - tail));
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\n' || rest.front() == '\t' ||
                               rest.front() == '\r' || rest.front() == ';'))
        rest.remove_prefix(1);
      if (!rest.empty()) {
        sqlite3_finalize(st);
        *error_ = "more than one statement";
        return nullptr;
      }
    }
    if (!st) {
      *error_ = "empty statement";
      return nullptr;
    }
    return std::make_unique<SqliteStatement>(db_, st, error_, faults_);
  }

  bool execute(std::string_view sql) override {
    char* msg = nullptr;
    const std::string text(sql);
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
      *error_ = msg ? msg : sqlite3_errmsg(db_);
      sqlite3_free(msg);
      note_fault(faults_, rc, db_);
      return false;
    }
    return true;
  }

  bool begin(int wait_ms) override {
    sqlite3_busy_timeout(db_, wait_ms);
    const bool ok = execute("BEGIN IMMEDIATE");
    sqlite3_busy_timeout(db_, kLockWaitMs);
    return ok;
  }
  bool commit() override { return execute("COMMIT"); }
  bool rollback() override { return execute("ROLLBACK"); }
  bool in_transaction() const override { return sqlite3_get_autocommit(db_) == 0; }

  bool table_exists(std::string_view table) override {
    auto st = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!st) return false;
    st->bind_text(1, table);
    return st->step() == Step::Row;
  }

  std::string last_error() const override { return *error_; }
  const std::optional<std::string>& platform_fault() const override { return faults_.cause(); }

  // Every statement waits at most this long for another writer (the one-second wait of the run).
  static constexpr int kLockWaitMs = 1000;

 private:
  sqlite3* db_;
  ErrorText error_ = std::make_shared<std::string>();
  FaultLatch faults_;
};

}  // namespace

std::unique_ptr<Connection> open_sqlite(const std::string& path, bool create, std::string& error) {
  struct stat sb {};
  if (!create && ::stat(path.c_str(), &sb) != 0) {
    error = "database file not found: " + path;
    return nullptr;
  }
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, SqliteConnection::kLockWaitMs);
  auto conn = std::make_unique<SqliteConnection>(db);
  // A file that is not a database, or a database of something else, is left
  // exactly as it was: nothing is written before the check run's tables are seen.
  if (!conn->execute("SELECT count(*) FROM sqlite_master")) {
    error = "not a database: " + path + ": " + conn->last_error();
    return nullptr;
  }
  if (!create && !conn->table_exists("CIG")) {
    error = "the database " + path + " has no check run tables; create them with: pgw52 init --db " + path;
    return nullptr;
  }
  if (!conn->execute("PRAGMA journal_mode = WAL") || !conn->execute("PRAGMA synchronous = FULL") ||
      !conn->execute("PRAGMA foreign_keys = ON")) {
    error = "cannot prepare database " + path + ": " + conn->last_error();
    return nullptr;
  }
  return conn;
}

}  // namespace pgw52
