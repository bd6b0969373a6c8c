#include "services/sqlite_connection.hpp"

#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/messages.hpp"

namespace pgw52 {
namespace {

// The text of the connection's last error, shared with its statements: a
// statement whose rows stop through a fault tells why through the connection.
using ErrorText = std::shared_ptr<std::string>;

// Statements queued on the connection: SQLite runs each at once and keeps the
// first failure for run_queued().
struct Queued {
  int count = 0;
  int failed = -1;
  std::string error;
};

// What a result code says of the platform beneath the database file, if anything.
std::optional<FaultKind> fault_kind(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL: return FaultKind::DiskFull;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return FaultKind::InputOutput;
    case SQLITE_READONLY: return FaultKind::ReadOnly;
    default: return std::nullopt;
  }
}

// A write, a begin or a commit that the database file itself cannot take is a
// fault of the platform; anything else (a refused statement, a damaged table
// read, busy files) is the order's.
void note_fault(FaultLatch& latch, int rc, sqlite3* db) {
  if (const auto kind = fault_kind(rc)) latch.note(*kind, sqlite3_errmsg(db));
}

// Which file a path names: its device and inode, nothing when there is none.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0 || sb.st_nlink == 0) return std::nullopt;
  return FileIdentity{sb.st_dev, sb.st_ino};
}

class SqliteStatement final : public Statement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* st, ErrorText error, FaultLatch& faults, Queued& queued)
      : db_(db),
        st_(st),
        error_(std::move(error)),
        faults_(faults),
        queued_(queued),
        texts_(std::size_t(sqlite3_bind_parameter_count(st))) {}
  ~SqliteStatement() override { sqlite3_finalize(st_); }

  void reset() override {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  void bind_null(int i) override { sqlite3_bind_null(st_, i); }
  void bind_text(int i, std::string_view s) override {
    // Most fields of a record are blank: an empty text needs no copy of its own.
    if (s.empty()) {
      sqlite3_bind_text(st_, i, "", 0, SQLITE_STATIC);
      return;
    }
    // The statement keeps the text in a place of its own for that parameter,
    // reused from one binding to the next, so that a binding allocates nothing
    // once the place is large enough. A statement that is still running keeps
    // its binding (SQLite refuses the new one), and so its text.
    if (i < 1 || std::size_t(i) > texts_.size() || sqlite3_stmt_busy(st_)) {
      sqlite3_bind_text(st_, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
      return;
    }
    std::string& kept = texts_[std::size_t(i) - 1];
    kept.assign(s);
    sqlite3_bind_text(st_, i, kept.data(), int(kept.size()), SQLITE_STATIC);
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
  // SQLite gives no text for a NULL, and only for a NULL (or when it runs out
  // of memory, which leaves the field blank as a NULL does).
  std::optional<std::string_view> column_view_or_null(int c) const override {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
    if (!t) return std::nullopt;
    return std::string_view(t, std::size_t(sqlite3_column_bytes(st_, c)));
  }
  std::int64_t column_int(int c) const override { return sqlite3_column_int64(st_, c); }
  double column_real(int c) const override { return sqlite3_column_double(st_, c); }
  std::int64_t changes() const override { return changes_; }
  void queue() override {
    if (queued_.failed < 0 && step() == Step::Error) {
      queued_.failed = queued_.count;
      queued_.error = *error_;
    }
    reset();
    ++queued_.count;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_;
  ErrorText error_;
  FaultLatch& faults_;
  Queued& queued_;
  std::int64_t changes_ = 0;
  // The bound texts, one place a parameter (never resized: SQLite points into them).
  std::vector<std::string> texts_;
};

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)), file_(identity_of(path_)) {}
  ~SqliteConnection() override {
    for (sqlite3_stmt*& st : kept_) sqlite3_finalize(st);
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
        *error_ = tr("más de una sentencia");
        return nullptr;
      }
    }
    if (!st) {
      *error_ = tr("sentencia vacía");
      return nullptr;
    }
    return std::make_unique<SqliteStatement>(db_, st, error_, faults_, queued_);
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
    wait_ms_ = wait_ms;
    const bool ok = run_kept(Kept::Begin);
    wait_ms_ = kLockWaitMs;
    return ok;
  }
  // A commit into a database file that was deleted or replaced under the run
  // (or whose write-ahead log was) would be lost: the transaction is refused
  // and the fault stays.
  bool commit() override {
    if (const auto moved = file_moved()) {
      *error_ = fault_cause(FaultKind::FileReplaced, *moved);
      faults_.note(FaultKind::FileReplaced, *moved);
      // What was committed before lives on in the log the connection still
      // holds: it goes into the database file while it can.
      sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      return false;
    }
    return run_kept(Kept::Commit);
  }
  bool rollback() override { return run_kept(Kept::Rollback); }
  bool in_transaction() const override { return sqlite3_get_autocommit(db_) == 0; }
  int run_queued() override {
    const int failed = queued_.failed;
    if (failed >= 0) *error_ = queued_.error;
    queued_ = {};
    return failed;
  }
  int commit_queued() override {
    const int count = queued_.count;
    const int failed = run_queued();
    if (failed >= 0) return failed;
    return commit() ? -1 : count;
  }
  void drop_queued() override { queued_ = {}; }  // each ran when queued: the rollback undoes it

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

  // Whether the connection writes ahead into a log beside the file (its -wal).
  void set_write_ahead(bool on) { write_ahead_ = on; }

  // Waits for another writer to let the file go, trying again every 60
  // microseconds until the wait is over. Runs that share the file each hold
  // it a few tenths of a millisecond an order: a waiter that tried again
  // only after ever longer sleeps (up to a tenth of a second) would find it
  // taken by one of the others nearly every time, and give up an order whose
  // file was never held for long. Trying often, every waiter has the same
  // chance at each release, and the file lies idle only until the first of
  // them tries again.
  void wait_for_writers() { sqlite3_busy_handler(db_, &SqliteConnection::still_waiting, this); }

 private:
  static constexpr auto kRetryEvery = std::chrono::microseconds(60);

  // The begin, commit and rollback of every transaction, prepared once.
  enum class Kept { Begin, Commit, Rollback };

  bool run_kept(Kept which) {
    static constexpr std::array<const char*, 3> kText = {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
    sqlite3_stmt*& st = kept_[static_cast<std::size_t>(which)];
    if (!st && sqlite3_prepare_v3(db_, kText[static_cast<std::size_t>(which)], -1, SQLITE_PREPARE_PERSISTENT, &st,
                                  nullptr) != SQLITE_OK) {
      const int rc = sqlite3_errcode(db_);
      *error_ = sqlite3_errmsg(db_);
      note_fault(faults_, rc, db_);
      return false;
    }
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) *error_ = sqlite3_errmsg(db_);
    sqlite3_reset(st);
    if (rc == SQLITE_DONE) return true;
    note_fault(faults_, rc, db_);
    return false;
  }

  // A sleep of the waiting thread ends when it is due, not up to the
  // system's usual 50 microseconds later: a tenth of a try's interval
  // would be lost at every try.
  class SlackWhileWaiting {
   public:
    SlackWhileWaiting() : before_(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
      if (before_ > 1) ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    }
    ~SlackWhileWaiting() {
      if (before_ > 1) ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(before_), 0, 0, 0);
    }
    SlackWhileWaiting(const SlackWhileWaiting&) = delete;
    SlackWhileWaiting& operator=(const SlackWhileWaiting&) = delete;

   private:
    int before_;
  };

  static int still_waiting(void* self, int tries) {
    auto* c = static_cast<SqliteConnection*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0) c->waiting_since_ = now;
    if (now - c->waiting_since_ >= std::chrono::milliseconds(c->wait_ms_)) return 0;
    SlackWhileWaiting slack;
    std::this_thread::sleep_for(kRetryEvery);
    return 1;
  }

  // The file (the database or its log) that is no longer the one the
  // connection opened, or nothing when both still are.
  std::optional<std::string> file_moved() {
    if (!file_ || identity_of(path_) != file_) return path_;
    if (!write_ahead_) return std::nullopt;
    // The log is made by the first transaction: it is known from the first commit on.
    const std::string log = path_ + "-wal";
    const auto now = identity_of(log);
    if (!now) return log;
    if (!log_) log_ = now;
    if (now != log_) return log;
    return std::nullopt;
  }

  sqlite3* db_;
  std::string path_;
  std::optional<FileIdentity> file_, log_;
  bool write_ahead_ = false;
  int wait_ms_ = kLockWaitMs;
  std::chrono::steady_clock::time_point waiting_since_;
  ErrorText error_ = std::make_shared<std::string>();
  FaultLatch faults_;
  Queued queued_;
  std::array<sqlite3_stmt*, 3> kept_{};
};

bool write_ahead(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  bool wal = false;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    wal = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
  sqlite3_finalize(st);
  return wal;
}

enum class Access { Write, Read };

// Whether the program may make files in the folder of `file`, such as the
// database's log; 0, or the error number that says why not.
int folder_refuses(const std::string& file) {
  const std::string folder = std::filesystem::path(file).parent_path().string();
  return ::access(folder.c_str(), W_OK) == 0 ? 0 : errno;
}

// The file as an SQLite URI that takes it for one that nobody changes while
// it is open: no lock and no log beside it.
std::string immutable_uri(const std::string& file) {
  std::string uri = "file:";
  for (const unsigned char ch : file) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (plain || std::string_view("/-._~").find(char(ch)) != std::string_view::npos)
      uri += char(ch);
    else
      uri += fmt::format("%{:02X}", ch);
  }
  return uri + "?immutable=1";
}

// SQLite keeps no count of the memory it holds: nothing reads it, and the
// count takes a lock at every allocation. Set once, before the first open.
void keep_no_memory_count() {
  static const bool once = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)once;
}

std::unique_ptr<Connection> open_file(const std::string& path, bool create, Access access, std::string& error) {
  keep_no_memory_count();
  // The file is known by its whole path: it is checked again before every commit.
  std::error_code ec;
  const std::string file = std::filesystem::absolute(path, ec).lexically_normal().string();
  struct stat sb {};
  if (!create && ::stat(file.c_str(), &sb) != 0) {
    const int why = errno;
    if (why != ENOENT && why != ENOTDIR)
      throw DatabaseFault(trf("no se puede leer el archivo de la base de datos {}: {}", path, std::strerror(why)));
    error = trf("no existe el archivo de la base de datos {}", path);
    return nullptr;
  }
  if (!create && S_ISDIR(sb.st_mode)) {
    error = trf("{} es una carpeta, no el archivo de una base de datos", path);
    return nullptr;
  }
  const bool reading = access == Access::Read;
  // A file that the program may read but not write (its permissions, a
  // read-only file system) is opened for reading only.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  auto open = [&](const std::string& name, int how) {
    if (const int rc = sqlite3_open_v2(name.c_str(), &db, how, nullptr); rc != SQLITE_OK) {
      const std::string why = db ? sqlite3_errmsg(db) : tr("sin memoria");
      sqlite3_close_v2(db);
      const std::string text = trf("no se puede abrir la base de datos {}: {}", path, why);
      if (fault_kind(rc) || rc == SQLITE_NOMEM) throw DatabaseFault(text);
      error = text;
      return false;
    }
    return true;
  };
  if (!open(file, flags)) return nullptr;
  auto connection = [&] {
    sqlite3_extended_result_codes(db, 1);
    auto c = std::make_unique<SqliteConnection>(db, file);
    c->wait_for_writers();
    return c;
  };
  auto conn = connection();
  // A command that writes could do nothing there.
  if (!reading && sqlite3_db_readonly(db, "main") == 1) {
    const std::string why = ::access(file.c_str(), W_OK) != 0 ? std::strerror(errno) : tr("abierta solo para lectura");
    throw DatabaseFault(trf("no se puede escribir en la base de datos {}: {}", path, why));
  }
  // A file that is not a database, or a database of something else, is left
  // exactly as it was: nothing is written before the check run's tables are seen.
  const char* const first_read = "SELECT count(*) FROM sqlite_master";
  int rc = sqlite3_exec(db, first_read, nullptr, nullptr, nullptr);
  // A database that writes ahead into a log is read through the index of
  // that log, beside the file. In a folder where no file can be made and
  // neither is there, nobody can change the database: a command that only
  // reads takes it as it is.
  if (const int refused = (rc & 0xff) == SQLITE_CANTOPEN ? folder_refuses(file) : 0; refused != 0) {
    if (!reading)
      throw DatabaseFault(
          trf("no se puede escribir en la base de datos {}: en su carpeta no se pueden crear archivos: {}", path,
              std::strerror(refused)));
    conn.reset();
    if (!open(immutable_uri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX)) return nullptr;
    conn = connection();
    rc = sqlite3_exec(db, first_read, nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    if (fault_kind(rc)) throw DatabaseFault(trf("no se puede leer la base de datos {}: {}", path, sqlite3_errmsg(db)));
    error = trf("{} no es una base de datos: {}", path, sqlite3_errmsg(db));
    return nullptr;
  }
  if (!create && !conn->table_exists("CIG")) {
    error = trf("la base de datos {0} no tiene las tablas de la corrida de cheques; créelas con: pgw52 init --db {0}",
                path);
    return nullptr;
  }
  // A command that only reads sets nothing of the file: it may be one that nobody may write.
  if (!reading) {
    for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"}) {
      if (const int rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        const std::string text = trf("no se puede preparar la base de datos {}: {}", path, sqlite3_errmsg(db));
        if (fault_kind(rc)) throw DatabaseFault(text);
        error = text;
        return nullptr;
      }
    }
  }
  conn->set_write_ahead(write_ahead(db));
  return conn;
}

}  // namespace

std::unique_ptr<Connection> open_sqlite(const std::string& path, bool create, std::string& error) {
  return open_file(path, create, Access::Write, error);
}

std::unique_ptr<Connection> open_sqlite_to_read(const std::string& path, std::string& error) {
  return open_file(path, false, Access::Read, error);
}

}  // namespace pgw52
