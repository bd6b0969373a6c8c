// A database connection of the data module: the part that differs between
// the embedded SQLite file and a shared PostgreSQL server. Statements use "?"
// for parameters; texts are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/platform_fault.hpp"

namespace pgw52 {

enum class Step { Row, Done, Error };
enum class Backend { SQLite, PostgreSQL };

class Statement {
 public:
  virtual ~Statement() = default;
  virtual void reset() = 0;               // ready to bind and step again; the bindings are cleared
  virtual void bind_null(int index) = 0;  // indexes from 1
  virtual void bind_text(int index, std::string_view utf8) = 0;
  virtual void bind_int(int index, std::int64_t value) = 0;
  virtual void bind_real(int index, double value) = 0;
  virtual Step step() = 0;
  virtual int column_count() const = 0;
  virtual std::string column_name(int column) const = 0;  // columns from 0
  virtual bool column_null(int column) const = 0;
  // Whether the column holds a number stored as a number, not a text, a blob
  // or NULL. Ask before reading the value: reading may convert it.
  virtual bool column_is_number(int column) const = 0;
  virtual std::string column_text(int column) const = 0;
  // The same text without a copy: valid until the next step, reset or column call.
  virtual std::string_view column_view(int column) const = 0;
  // The column's text as column_view gives it, or nothing when it is NULL:
  // one look at the column where asking column_null first takes two.
  virtual std::optional<std::string_view> column_view_or_null(int column) const {
    if (column_null(column)) return std::nullopt;
    return column_view(column);
  }
  virtual std::int64_t column_int(int column) const = 0;
  virtual double column_real(int column) const = 0;
  virtual std::int64_t changes() const = 0;  // rows changed by the last step of an INSERT/UPDATE/DELETE
  // Queues the statement as bound, a write whose only answer is "done", to
  // run with the connection's next run_queued(); the bindings are cleared,
  // ready for the next use.
  virtual void queue() = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Backend backend() const = 0;
  // A statement ready to run, or nullptr with last_error() telling why.
  virtual std::unique_ptr<Statement> prepare(std::string_view sql) = 0;
  // Runs statements without results (schema); false with last_error() on failure.
  virtual bool execute(std::string_view sql) = 0;
  // Transactions: begin waits at most `wait_ms` for the other writers.
  virtual bool begin(int wait_ms) = 0;
  virtual bool commit() = 0;
  virtual bool rollback() = 0;
  virtual bool in_transaction() const = 0;
  // Runs the statements queued since the last call, in the order queued, in
  // one round trip on a server: the first that fails stops them (the later do
  // not run, its own changes are undone). Its position from 0, with
  // last_error() telling why; -1 when all ran.
  virtual int run_queued() = 0;
  // Runs the queued statements as run_queued() does and, when all ran,
  // commits in the same round trip: -1 when committed; the position of the
  // statement that failed (the transaction stays open, as run_queued leaves
  // it); or the number of statements queued when the commit failed.
  virtual int commit_queued() = 0;
  // Forgets the queued statements that have not run.
  virtual void drop_queued() = 0;
  virtual bool table_exists(std::string_view table) = 0;
  virtual std::string last_error() const = 0;
  // The fault of the platform that this connection met, UTF-8: the database
  // lost at any step; disk full, failing files or read-only at the begin, on a
  // write or at the commit. A refused statement, a statement that fails while
  // its rows are read, and busy files are none.
  virtual const std::optional<std::string>& platform_fault() const = 0;
};

// Opens the database named by `target`: a file path (SQLite) or a
// postgresql:// connection URI. nullptr with `error` set when it cannot (in
// the user's language). With create = false a missing SQLite file is an error.
// An SQLite file that cannot be written or read for the platform's sake
// throws DatabaseFault instead: that is no mistake of the user's.
std::unique_ptr<Connection> open_connection(const std::string& target, bool create, std::string& error);

// The same for a command that only reads: an SQLite file is opened for
// reading only, and read even where nobody may write it or its folder.
std::unique_ptr<Connection> open_connection_to_read(const std::string& target, std::string& error);
// True for a libpq connection URI (postgresql:// or postgres://).
bool is_postgres_uri(std::string_view target);

}  // namespace pgw52
