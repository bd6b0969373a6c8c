// The shared server database over libpq.
//
// Statements are prepared on the server under generated names, with text
// parameters and text results. Rows arrive one at a time (single-row mode), so
// memory does not grow with the size of a result. The connection carries one
// result stream at a time: when another command needs it while a statement is
// still delivering rows, the rest of that statement's rows are read into the
// statement first ("parked") and handed out from there.
//
// A failed statement aborts a server transaction. Inside a transaction every
// statement therefore runs under a savepoint, and a refused statement is
// rolled back to it alone: the order's transaction stays usable. The savepoint,
// the statement and the savepoint's release go out together in one pipeline
// (one round trip), the savepoint and the release as statements prepared once
// per session; only a failed statement costs a second round trip, the undo.
// A transaction's begin is held until its first command and goes out with it:
// in the same pipeline as the first guarded statement, or just before any
// other command.
#include "services/postgres_connection.hpp"

#include <libpq-fe.h>

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "platform/messages.hpp"
#include "services/postgres_placeholders.hpp"
#include "services/postgres_uri.hpp"

namespace pgw52 {
namespace {

constexpr const char* kSavepoint = "SAVEPOINT pgw52_statement";
constexpr const char* kReleaseSavepoint = "RELEASE SAVEPOINT pgw52_statement";
// The savepoint and its release, prepared once per session under these names
// so that a statement's guard is not parsed again for every statement.
constexpr const char* kSavepointName = "pgw52_savepoint";
constexpr const char* kReleaseName = "pgw52_release";
constexpr const char* kUndoSavepoint = "ROLLBACK TO SAVEPOINT pgw52_statement; RELEASE SAVEPOINT pgw52_statement";

std::string message_of(const char* m) {
  std::string s = m ? m : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return s.empty() ? std::string(tr("error de la base de datos")) : s;
}

// Why the server refused a command, on one line: its primary message, without
// the severity word and the context lines (which would split a run error log line).
std::string refusal_of(const PGresult* r, PGconn* conn) {
  if (!r) return message_of(PQerrorMessage(conn));
  if (const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) return message_of(primary);
  return message_of(PQresultErrorMessage(r));
}

// A statement that only reads rows.
bool is_select(std::string_view sql) {
  const auto start = sql.find_first_not_of(" \t\r\n(");
  if (start == std::string_view::npos || sql.size() - start < 6) return false;
  std::string word(sql.substr(start, 6));
  for (char& c : word) c = char(std::toupper((unsigned char)c));
  return word == "SELECT";
}

bool result_ok(const PGresult* r) {
  const ExecStatusType s = PQresultStatus(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY || s == PGRES_SINGLE_TUPLE;
}

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PgStatement;

// The server connection, shared by the connection object and its statements.
class Session {
 public:
  explicit Session(PGconn* conn) : conn_(conn) {}
  ~Session() { PQfinish(conn_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  PGconn* conn() const { return conn_; }
  std::string error;
  FaultLatch faults;

  // Keeps a failure that is a fault of the platform: the server gone, or, for
  // a command that writes (`reads` false), its disk full, its files failing or
  // the database read-only. `r` may be null when no result arrived.
  void note_failure(const PGresult* r, bool reads);

  // Frees the connection for a new command.
  void settle();
  void set_streaming(PgStatement* s) { streaming_ = s; }
  bool streaming(const PgStatement* s) const { return streaming_ == s; }

  bool in_transaction() const {
    if (!begin_.empty()) return true;
    const PGTransactionStatusType s = PQtransactionStatus(conn_);
    if (s == PQTRANS_ACTIVE) return streaming_tx_;
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
  }
  void note_transaction_before_stream() { streaming_tx_ = in_transaction(); }

  // Holds the begin of a transaction, and its lock wait, until its first command.
  void hold_begin(int wait_ms) {
    begin_ = "BEGIN; SET LOCAL lock_timeout = '" + std::to_string(wait_ms) + "ms'";
    lock_wait_ = "SET LOCAL lock_timeout = '" + std::to_string(wait_ms) + "ms'";
  }
  // Drops a begin that no command followed: the transaction is over. False when there was none.
  bool drop_held_begin() {
    if (begin_.empty()) return false;
    begin_.clear();
    return true;
  }
  // Sends a held begin on its own; false with `error` set when it fails.
  bool start_held() {
    if (begin_.empty()) return true;
    const std::string sql = std::move(begin_);
    begin_.clear();
    if (run(sql)) return true;
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) run_quietly("ROLLBACK");
    return false;
  }

  // Runs commands; false with `error` set when they fail.
  bool run(const std::string& sql) {
    settle();
    if (!start_held()) return false;
    Result r(PQexec(conn_, sql.c_str()));
    if (r && result_ok(r.get())) return true;
    error = refusal_of(r.get(), conn_);
    note_failure(r.get(), false);
    return false;
  }
  // Prepares a command without parameters under `name`; false with `error` set.
  bool prepare_command(const char* name, const char* sql) {
    Result r(PQprepare(conn_, name, sql, 0, nullptr));
    if (r && result_ok(r.get())) return true;
    error = refusal_of(r.get(), conn_);
    note_failure(r.get(), false);
    return false;
  }
  // Runs commands without touching `error`.
  bool run_quietly(const char* sql) {
    Result r(PQexec(conn_, sql));
    return r && result_ok(r.get());
  }

  // Enters pipeline mode; false with `error` set when the connection cannot.
  bool enter_pipeline();
  // Sends a held begin, with its lock wait, first in a pipeline; `begins`
  // tells whether there was one. False when it could not be sent.
  bool send_held_begin(bool& begins);
  // A pipeline that could not be sent whole: `error` tells why, what went
  // out is drained and a transaction its held begin opened is undone. False.
  bool pipeline_not_sent(bool begins);

  // Prepares a statement under `name` and reads its description, in one
  // round trip: inside a transaction under a savepoint (and after a held
  // begin), which a refused statement undoes. False with `error` set.
  bool prepare_statement(const std::string& name, const std::string& sql, Result& description);

  // Sends a prepared statement under its own savepoint in one round trip: the
  // savepoint, the statement, the release and a sync go out together, and the
  // savepoint's answer is read. False with `error` set when the savepoint
  // could not be made; the statement's results follow on the connection.
  bool send_guarded(const std::string& name, const std::vector<const char*>& values);
  // Reads what follows a guarded statement's results (the release and the
  // sync) and undoes the savepoint when the statement failed.
  void end_guarded(bool statement_ok);

  // Statements queued to go out together (Statement::queue, run_queued).
  void queue(const std::string& name, const std::vector<std::optional<std::string>>& values) {
    queued_.push_back({name, values});
  }
  // With `commit`, the commit follows the statements in the same pipeline.
  int run_queued(bool commit);
  void drop_queued() { queued_.clear(); }
  bool has_queued() const { return !queued_.empty(); }

  // A savepoint before a statement inside a transaction, resolved after it.
  bool open_savepoint() { return !in_transaction() || run(kSavepoint); }
  void close_savepoint(bool statement_ok) {
    if (!run_quietly(statement_ok ? kReleaseSavepoint : kUndoSavepoint)) {
      if (statement_ok) error = message_of(PQerrorMessage(conn_));
      note_failure(nullptr, false);
    }
  }

  std::string new_statement_name() { return "pgw52_s" + std::to_string(++statement_count_); }
  // Drops a prepared statement on the server, together with others a round
  // trip at a time: its name is never given again, so it may wait there until
  // a few more are dropped, and those left when the session ends go with it.
  void forget(const std::string& name) {
    stale_.push_back(name);
    if (stale_.size() >= kStaleAtOnce) forget_stale();
  }
  // Drops the statements waiting to be dropped once enough of them wait;
  // inside an aborted transaction they wait until the transaction ends.
  void forget_stale() {
    if (stale_.size() < kStaleAtOnce) return;
    settle();
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR) return;
    std::string sql;
    for (const std::string& n : stale_) sql += "DEALLOCATE " + n + ";";
    stale_.clear();
    run_quietly(sql.c_str());
  }

 private:
  PGconn* conn_;
  PgStatement* streaming_ = nullptr;
  bool streaming_tx_ = false;
  std::string begin_;      // a begin held until the transaction's first command
  std::string lock_wait_;  // its lock wait, sent after it in a pipeline
  long statement_count_ = 0;
  static constexpr std::size_t kStaleAtOnce = 32;  // statements dropped in one round trip
  std::vector<std::string> stale_;
  struct Queued {
    std::string name;
    std::vector<std::optional<std::string>> values;
  };
  std::vector<Queued> queued_;

  // Reads the pipeline up to its sync and leaves pipeline mode; the first
  // result read, if any.
  Result drain_pipeline();
};

class PgStatement final : public Statement {
 public:
  PgStatement(std::shared_ptr<Session> s, std::string name, int params, Result description, bool reads)
      : session_(std::move(s)),
        name_(std::move(name)),
        params_(std::size_t(params)),
        description_(std::move(description)),
        reads_(reads) {}
  ~PgStatement() override {
    discard();
    session_->forget(name_);
  }

  void reset() override {
    discard();
    for (auto& p : params_) p.reset();
  }
  void bind_null(int i) override { set_param(i, std::nullopt); }
  void bind_text(int i, std::string_view s) override { set_param(i, std::string(s)); }
  void bind_int(int i, std::int64_t v) override { set_param(i, std::to_string(v)); }
  void bind_real(int i, double v) override { set_param(i, real_text(v)); }

  Step step() override;

  int column_count() const override { return PQnfields(description_.get()); }
  std::string column_name(int c) const override {
    const char* n = PQfname(description_.get(), c);
    return n ? n : "";
  }
  bool column_null(int c) const override { return !row_ || PQgetisnull(row_.get(), 0, c); }
  bool column_is_number(int c) const override;
  std::string column_text(int c) const override {
    if (column_null(c)) return {};
    return std::string(PQgetvalue(row_.get(), 0, c), std::size_t(PQgetlength(row_.get(), 0, c)));
  }
  std::string_view column_view(int c) const override {
    if (column_null(c)) return {};
    return std::string_view(PQgetvalue(row_.get(), 0, c), std::size_t(PQgetlength(row_.get(), 0, c)));
  }
  std::int64_t column_int(int c) const override;
  double column_real(int c) const override {
    return column_null(c) ? 0.0 : std::strtod(PQgetvalue(row_.get(), 0, c), nullptr);
  }
  std::int64_t changes() const override { return changes_; }
  void queue() override {
    discard();
    session_->queue(name_, params_);
    for (auto& p : params_) p.reset();
  }

  // Reads the rest of this statement's results so the connection is free.
  void park();

 private:
  enum class State { Idle, Running, Finished };

  void set_param(int i, std::optional<std::string> v) {
    if (i >= 1 && std::size_t(i) <= params_.size()) params_[std::size_t(i - 1)] = std::move(v);
  }
  static std::string real_text(double v);
  bool send();
  Result next_result();
  Step take(Result r);
  void end_stream(bool ok, bool keep);
  void finish_live(bool ok);
  void discard();

  std::shared_ptr<Session> session_;
  std::string name_;
  std::vector<std::optional<std::string>> params_;
  Result description_;  // column names and count of the result
  bool reads_;          // a SELECT: only the server gone makes its failure a fault of the platform
  State state_ = State::Idle;
  Step outcome_ = Step::Done;
  bool savepoint_ = false;  // a savepoint waits for this statement's outcome
  std::deque<Result> parked_;
  Result row_;
  std::int64_t changes_ = 0;
};

void Session::settle() {
  if (streaming_) streaming_->park();
}

bool Session::enter_pipeline() {
  if (PQenterPipelineMode(conn_)) return true;
  error = message_of(PQerrorMessage(conn_));
  note_failure(nullptr, false);
  return false;
}

bool Session::send_held_begin(bool& begins) {
  begins = !begin_.empty();
  begin_.clear();
  return !begins || (PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
                     PQsendQueryParams(conn_, lock_wait_.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
}

bool Session::pipeline_not_sent(bool begins) {
  error = message_of(PQerrorMessage(conn_));
  note_failure(nullptr, false);
  drain_pipeline();
  if (begins && PQtransactionStatus(conn_) != PQTRANS_IDLE) run_quietly("ROLLBACK");
  return false;
}

bool Session::send_guarded(const std::string& name, const std::vector<const char*>& values) {
  if (!enter_pipeline()) return false;
  bool begins = false;
  const bool sent = send_held_begin(begins) &&
                    PQsendQueryPrepared(conn_, kSavepointName, 0, nullptr, nullptr, nullptr, 0) &&
                    PQsendQueryPrepared(conn_, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0) &&
                    PQsendQueryPrepared(conn_, kReleaseName, 0, nullptr, nullptr, nullptr, 0) && PQpipelineSync(conn_);
  if (!sent) return pipeline_not_sent(begins);
  for (int command = 0; begins && command < 2; ++command) {
    Result begun(PQgetResult(conn_));
    if (!begun || !result_ok(begun.get())) {
      error = refusal_of(begun.get(), conn_);
      note_failure(begun.get(), false);
      drain_pipeline();
      if (PQtransactionStatus(conn_) != PQTRANS_IDLE) run_quietly("ROLLBACK");
      return false;
    }
    Result end(PQgetResult(conn_));  // closes the command's results
  }
  Result made(PQgetResult(conn_));
  if (!made || !result_ok(made.get())) {
    error = refusal_of(made.get(), conn_);
    note_failure(made.get(), false);
    drain_pipeline();
    return false;
  }
  Result end(PQgetResult(conn_));  // closes the savepoint's results
  return true;
}

bool Session::prepare_statement(const std::string& name, const std::string& sql, Result& description) {
  const bool wrapped = in_transaction();
  if (!enter_pipeline()) return false;
  bool begins = false;
  const bool sent =
      send_held_begin(begins) &&
      (!wrapped || PQsendQueryPrepared(conn_, kSavepointName, 0, nullptr, nullptr, nullptr, 0)) &&
      PQsendPrepare(conn_, name.c_str(), sql.c_str(), 0, nullptr) && PQsendDescribePrepared(conn_, name.c_str()) &&
      (!wrapped || PQsendQueryPrepared(conn_, kReleaseName, 0, nullptr, nullptr, nullptr, 0)) && PQpipelineSync(conn_);
  if (!sent) return pipeline_not_sent(begins);
  // The begin, its wait and the savepoint: a failure there leaves nothing to undo but the transaction.
  for (int command = 0; command < (begins ? 2 : 0) + (wrapped ? 1 : 0); ++command) {
    Result r(PQgetResult(conn_));
    if (!r || !result_ok(r.get())) {
      error = refusal_of(r.get(), conn_);
      note_failure(r.get(), false);
      drain_pipeline();
      if (begins && PQtransactionStatus(conn_) != PQTRANS_IDLE) run_quietly("ROLLBACK");
      return false;
    }
    Result end(PQgetResult(conn_));
  }
  Result made(PQgetResult(conn_));
  if (made) Result end(PQgetResult(conn_));
  Result described(PQgetResult(conn_));
  if (described) Result end(PQgetResult(conn_));
  const Result release = drain_pipeline();  // the release, when there was a savepoint
  const bool ok = made && result_ok(made.get()) && described && result_ok(described.get());
  if (!ok) {
    const PGresult* failed = made && !result_ok(made.get()) ? made.get() : described.get();
    error = refusal_of(failed, conn_);
    note_failure(failed, true);
    if (wrapped) {
      if (!run_quietly(kUndoSavepoint)) note_failure(nullptr, false);
    }
    if (made && result_ok(made.get())) run_quietly(("DEALLOCATE " + name).c_str());
    return false;
  }
  if (wrapped && (!release || !result_ok(release.get()))) {
    error = refusal_of(release.get(), conn_);
    note_failure(release.get(), false);
    return false;
  }
  description = std::move(described);
  return true;
}

void Session::end_guarded(bool statement_ok) {
  const Result release = drain_pipeline();
  if (!statement_ok) {
    if (!run_quietly(kUndoSavepoint)) note_failure(nullptr, false);
  } else if (!release || !result_ok(release.get())) {
    error = refusal_of(release.get(), conn_);
    note_failure(release.get(), false);
  }
}

int Session::run_queued(bool commit) {
  std::vector<Queued> queued;
  queued.swap(queued_);
  if (queued.empty() && !commit) return -1;
  settle();
  const auto values_of = [](const Queued& q) {
    std::vector<const char*> v;
    for (const auto& p : q.values) v.push_back(p ? p->c_str() : nullptr);
    return v;
  };
  const auto refused = [this](const PGresult* r) {
    error = refusal_of(r, conn_);
    note_failure(r, false);
  };
  if (!in_transaction() || queued.empty()) {  // each on its own, as it would run alone
    for (std::size_t i = 0; i < queued.size(); ++i) {
      const auto v = values_of(queued[i]);
      Result r(PQexecPrepared(conn_, queued[i].name.c_str(), int(v.size()), v.data(), nullptr, nullptr, 0));
      if (!r || !result_ok(r.get())) {
        refused(r.get());
        return int(i);
      }
    }
    return -1;
  }
  // The held begin if any, a savepoint, the statements, its release and a
  // sync: one round trip. A failed statement makes the server skip the rest;
  // the savepoint then undoes what the first ones did.
  if (!enter_pipeline()) return 0;
  bool begins = false;
  bool sent = send_held_begin(begins) && PQsendQueryPrepared(conn_, kSavepointName, 0, nullptr, nullptr, nullptr, 0);
  for (const Queued& q : queued) {
    const auto v = values_of(q);
    sent = sent && PQsendQueryPrepared(conn_, q.name.c_str(), int(v.size()), v.data(), nullptr, nullptr, 0);
  }
  sent = sent && PQsendQueryPrepared(conn_, kReleaseName, 0, nullptr, nullptr, nullptr, 0) &&
         (!commit || PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0)) &&
         PQpipelineSync(conn_);
  if (!sent) {
    refused(nullptr);
    drain_pipeline();
    return 0;
  }
  for (int command = 0; command < (begins ? 3 : 1); ++command) {
    Result made(PQgetResult(conn_));
    if (!made || !result_ok(made.get())) {
      refused(made.get());
      drain_pipeline();
      return 0;
    }
    Result end(PQgetResult(conn_));  // closes the command's results
  }
  int failed = -1;
  for (std::size_t i = 0; i < queued.size(); ++i) {
    Result r(PQgetResult(conn_));
    if (r) Result end(PQgetResult(conn_));
    if (failed < 0 && (!r || !result_ok(r.get()))) {
      refused(r.get());
      failed = int(i);
    }
  }
  Result release(PQgetResult(conn_));
  if (release) Result end(PQgetResult(conn_));
  const Result committed = drain_pipeline();  // the commit's answer, when it was sent
  if (failed >= 0) {
    if (!run_quietly(kUndoSavepoint)) note_failure(nullptr, false);
  } else if (!release || !result_ok(release.get())) {
    refused(release.get());
    failed = int(queued.size()) - 1;
  } else if (commit && (!committed || !result_ok(committed.get()))) {
    refused(committed.get());
    failed = int(queued.size());
  } else if (commit && std::string_view(PQcmdStatus(committed.get())) == "ROLLBACK") {
    error = tr("la transacción se deshizo: una de sus sentencias falló");
    failed = int(queued.size());
  }
  if (commit && failed == int(queued.size()) && PQtransactionStatus(conn_) != PQTRANS_IDLE) run_quietly("ROLLBACK");
  if (commit) forget_stale();
  return failed;
}

Result Session::drain_pipeline() {
  Result first;
  // Two empty answers in a row: nothing more will come (the connection broke).
  for (int empty = 0; empty < 2;) {
    Result r(PQgetResult(conn_));
    if (!r) {
      ++empty;
      continue;
    }
    empty = 0;
    if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC) break;
    if (!first) first = std::move(r);
  }
  if (!PQexitPipelineMode(conn_)) {
    Result rest(PQgetResult(conn_));
    PQexitPipelineMode(conn_);
  }
  return first;
}

void Session::note_failure(const PGresult* r, bool reads) {
  const std::string detail = refusal_of(r, conn_);
  if (PQstatus(conn_) == CONNECTION_BAD) return faults.note(FaultKind::ConnectionLost, detail);
  const char* code = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  if (!code) return;
  const std::string_view state(code);
  // Connection exceptions, and the server shutting down or not yet up.
  if (state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03")
    return faults.note(FaultKind::ConnectionLost, detail);
  if (reads) return;
  if (state == "53100") return faults.note(FaultKind::DiskFull, detail);
  if (state.starts_with("58")) return faults.note(FaultKind::InputOutput, detail);
  if (state == "25006") return faults.note(FaultKind::ReadOnly, detail);
}

std::string PgStatement::real_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::int64_t PgStatement::column_int(int c) const {
  if (column_null(c)) return 0;
  const char* t = PQgetvalue(row_.get(), 0, c);
  if (t[0] == 't' && t[1] == '\0') return 1;  // a boolean column
  char* end = nullptr;
  const long long v = std::strtoll(t, &end, 10);
  if (end && *end != '\0') return std::int64_t(std::strtod(t, nullptr));
  return v;
}

bool PgStatement::column_is_number(int c) const {
  if (column_null(c)) return false;
  // The server's own numeric types: smallint, integer, bigint, real, double precision, numeric.
  constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;
  switch (PQftype(description_.get(), c)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kFloat4:
    case kFloat8:
    case kNumeric: return true;
    default: return false;
  }
}

bool PgStatement::send() {
  session_->settle();
  session_->note_transaction_before_stream();
  std::vector<const char*> values;
  for (const auto& p : params_) values.push_back(p ? p->c_str() : nullptr);
  PGconn* conn = session_->conn();
  if (session_->in_transaction()) {
    if (!session_->send_guarded(name_, values)) return false;
    savepoint_ = true;
  } else if (!PQsendQueryPrepared(conn, name_.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0)) {
    session_->error = message_of(PQerrorMessage(conn));
    session_->note_failure(nullptr, reads_);
    return false;
  }
  PQsetSingleRowMode(conn);
  session_->set_streaming(this);
  return true;
}

Step PgStatement::step() {
  if (state_ == State::Finished) return outcome_;
  row_.reset();
  if (state_ == State::Idle) {
    if (!send()) {
      state_ = State::Finished;
      return outcome_ = Step::Error;
    }
    state_ = State::Running;
  }
  return take(next_result());
}

Result PgStatement::next_result() {
  if (!parked_.empty()) {
    Result r = std::move(parked_.front());
    parked_.pop_front();
    return r;
  }
  if (session_->streaming(this)) return Result(PQgetResult(session_->conn()));
  return nullptr;
}

Step PgStatement::take(Result r) {
  const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  if (s == PGRES_SINGLE_TUPLE) {
    row_ = std::move(r);
    return Step::Row;
  }
  const bool ok = r && result_ok(r.get());
  if (ok) {
    changes_ = std::atoll(PQcmdTuples(r.get()));
  } else {
    session_->error = refusal_of(r.get(), session_->conn());
    session_->note_failure(r.get(), reads_);
  }
  r.reset();
  if (session_->streaming(this)) finish_live(ok);
  state_ = State::Finished;
  return outcome_ = ok ? Step::Done : Step::Error;
}

// Reads the results left on the connection (kept when `keep`, for the
// rows still to hand out) and resolves the savepoint.
void PgStatement::end_stream(bool ok, bool keep) {
  while (Result r{PQgetResult(session_->conn())}) {
    if (!result_ok(r.get())) ok = false;
    if (keep) parked_.push_back(std::move(r));
  }
  session_->set_streaming(nullptr);
  if (savepoint_) session_->end_guarded(ok);
  savepoint_ = false;
}

void PgStatement::finish_live(bool ok) { end_stream(ok, false); }

void PgStatement::park() { end_stream(true, true); }

void PgStatement::discard() {
  if (session_->streaming(this)) end_stream(true, false);
  parked_.clear();
  row_.reset();
  state_ = State::Idle;
  outcome_ = Step::Done;
  changes_ = 0;
}

class PgConnection final : public Connection {
 public:
  explicit PgConnection(std::shared_ptr<Session> s) : session_(std::move(s)) {}
  ~PgConnection() override {
    table_query_.reset();
    if (in_transaction()) session_->run_quietly("ROLLBACK");
  }

  Backend backend() const override { return Backend::PostgreSQL; }
  std::unique_ptr<Statement> prepare(std::string_view sql) override;
  bool execute(std::string_view sql) override;
  bool begin(int wait_ms) override;
  bool commit() override;
  bool rollback() override;
  bool in_transaction() const override { return session_->in_transaction(); }
  int run_queued() override { return session_->run_queued(false); }
  int commit_queued() override {
    if (!in_transaction()) {
      session_->drop_queued();
      session_->error = tr("no hay una transacción abierta");
      return 0;
    }
    if (!session_->has_queued()) return commit() ? -1 : 0;
    return session_->run_queued(true);
  }
  void drop_queued() override { session_->drop_queued(); }
  bool table_exists(std::string_view table) override;
  std::string last_error() const override { return session_->error; }
  const std::optional<std::string>& platform_fault() const override { return session_->faults.cause(); }

  // Makes the session ready for the data module; false with `error` set.
  bool configure() {
    PQsetNoticeProcessor(
        session_->conn(), [](void*, const char*) {}, nullptr);
    // Every statement waits at most the run's one second for a lock held by
    // another session; a transaction's begin sets its own wait.
    return session_->run(
               "SET standard_conforming_strings = on; SET client_encoding = 'UTF8'; SET lock_timeout = '1000ms'") &&
           session_->prepare_command(kSavepointName, kSavepoint) &&
           session_->prepare_command(kReleaseName, kReleaseSavepoint);
  }

 private:
  std::shared_ptr<Session> session_;
  std::unique_ptr<Statement> table_query_;
};

std::unique_ptr<Statement> PgConnection::prepare(std::string_view sql) {
  int params = 0;
  const std::string text = number_placeholders(sql, params);
  if (text.find_first_not_of(" \t\r\n;") == std::string::npos) {
    session_->error = tr("sentencia vacía");
    return nullptr;
  }
  session_->settle();
  const std::string name = session_->new_statement_name();
  Result description;
  if (!session_->prepare_statement(name, text, description)) return nullptr;
  return std::make_unique<PgStatement>(session_, name, params, std::move(description), is_select(text));
}

bool PgConnection::execute(std::string_view sql) {
  session_->settle();
  const bool wrapped = session_->in_transaction();
  if (wrapped && !session_->open_savepoint()) return false;
  const bool ok = session_->run(std::string(sql));
  if (wrapped) session_->close_savepoint(ok);
  return ok;
}

bool PgConnection::begin(int wait_ms) {
  if (in_transaction()) {
    session_->error = tr("ya hay una transacción abierta");
    return false;
  }
  // A lock time-out of 0 would mean waiting for ever.
  const int ms = wait_ms > 0 ? wait_ms : 1;
  // A connection already known lost begins nothing.
  if (PQstatus(session_->conn()) != CONNECTION_OK) {
    session_->error = message_of(PQerrorMessage(session_->conn()));
    session_->note_failure(nullptr, false);
    return false;
  }
  // The begin and its wait go out with the transaction's first command.
  session_->hold_begin(ms);
  return true;
}

bool PgConnection::commit() {
  if (!in_transaction()) {
    session_->error = tr("no hay una transacción abierta");
    return false;
  }
  if (session_->drop_held_begin()) return true;  // nothing was done in it
  session_->settle();
  Result r(PQexec(session_->conn(), "COMMIT"));
  bool ok = r && result_ok(r.get());
  if (!ok) {
    session_->error = refusal_of(r.get(), session_->conn());
    session_->note_failure(r.get(), false);
  } else if (std::string_view(PQcmdStatus(r.get())) == "ROLLBACK") {
    // The server ends an aborted transaction this way.
    session_->error = tr("la transacción se deshizo: una de sus sentencias falló");
    ok = false;
  }
  session_->forget_stale();
  return ok;
}

bool PgConnection::rollback() {
  if (!in_transaction()) {
    session_->error = tr("no hay una transacción abierta");
    return false;
  }
  if (session_->drop_held_begin()) return true;
  const bool ok = session_->run("ROLLBACK");
  session_->forget_stale();
  return ok;
}

bool PgConnection::table_exists(std::string_view table) {
  // The name is read as an unquoted identifier: CIG finds the table created as CIG (cig).
  if (!table_query_)
    table_query_ = prepare("SELECT 1 FROM pg_catalog.pg_class WHERE oid = to_regclass(?) AND relkind IN ('r', 'p')");
  if (!table_query_) return false;
  table_query_->reset();
  table_query_->bind_text(1, table);
  const bool found = table_query_->step() == Step::Row;
  table_query_->reset();
  return found;
}

}  // namespace

std::unique_ptr<Connection> open_postgres(const std::string& uri, std::string& error) {
  bool needs_password = false;
  return open_postgres(uri, std::string(), error, needs_password);
}

std::string postgres_role(const std::string& uri) {
  std::string role;
  if (PQconninfoOption* options = PQconninfoParse(uri.c_str(), nullptr)) {
    for (PQconninfoOption* o = options; o->keyword; ++o)
      if (std::string_view(o->keyword) == "user" && o->val) role = o->val;
    PQconninfoFree(options);
  }
  if (role.empty())
    if (PQconninfoOption* defaults = PQconndefaults()) {
      for (PQconninfoOption* o = defaults; o->keyword; ++o)
        if (std::string_view(o->keyword) == "user" && o->val) role = o->val;
      PQconninfoFree(defaults);
    }
  return role;
}

std::unique_ptr<Connection> open_postgres(const std::string& uri, const std::string& password, std::string& error,
                                          bool& needs_password) {
  needs_password = false;
  if (!check_postgres_uri(uri, error)) return nullptr;
  const char* keywords[] = {"dbname", password.empty() ? nullptr : "password", nullptr};
  const char* values[] = {uri.c_str(), password.empty() ? nullptr : password.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (!conn) {
    error = trf("no se puede conectar con la base de datos {}: {}", uri, tr("sin memoria"));
    return nullptr;
  }
  auto session = std::make_shared<Session>(conn);
  if (PQstatus(conn) != CONNECTION_OK) {
    needs_password = PQconnectionNeedsPassword(conn) || (!password.empty() && PQconnectionUsedPassword(conn));
    error = trf("no se puede conectar con la base de datos {}: {}", uri, message_of(PQerrorMessage(conn)));
    return nullptr;
  }
  auto c = std::make_unique<PgConnection>(session);
  if (!c->configure()) {
    error = trf("no se puede preparar la sesión de la base de datos {}: {}", uri, c->last_error());
    return nullptr;
  }
  return c;
}

}  // namespace pgw52
