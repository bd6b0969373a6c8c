// The shared data module: record buffers of every database file, file and
// relation managers, key fetches, SQL statements whose rows arrive in a
// record buffer, appends, transactions, and the error of the last operation.
// It works over a Connection, so the run never knows which database is behind it.
#pragma once

#include <functional>
#include <map>
#include <unordered_map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "data/globals.hpp"
#include "data/records.hpp"
#include "services/catalogue.hpp"
#include "services/connection.hpp"
#include "services/plain_rows.hpp"

namespace pgw52 {

// Error codes of the last operation.
inline constexpr int kNoError = 0;
inline constexpr int kRecordNotFound = 35;
inline constexpr int kFileBusy = 37;
inline constexpr int kDatabaseError = 90;

// Operations where a test can make a call fail (the data module's fault seam).
enum class Operation { Fetch, Get, Sql, Next, Append, Begin, Commit, Rollback, ReadAhead };

class DataModule {
 public:
  explicit DataModule(std::unique_ptr<Connection> connection);
  ~DataModule();
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;

  // Globals of the calling thread.
  GLO_Globals GLO;
  KVT_Settings KVT;

  // Record buffers.
  CIG_Record CIG;
  CIGT_Record CIGT;
  CIGD_Record CIGD;
  PRO_Record PRO;
  BCO_Record BCO;
  BCU_Record BCU;
  FCT_Record FCT;
  FPF_Record FPF;
  CUE_Record CUE;
  RRU_Record RRU;
  MCH_Record MCH;
  BCT_Record BCT;
  VSV_Record VSV;
  PRM_Record PRM;
  SEQ_Record SECUENCIA;

  void* buffer(File f);
  void clear(File f);

  // Relation managers open a file (and count how often); file managers make it usable.
  void open_relation(File f);
  void close_relation(File f);
  void make_ready(File f);
  int open_count(File f) const { return open_[static_cast<int>(f)]; }
  bool ready(File f) const { return ready_[static_cast<int>(f)]; }

  // Fetch by the file's key from the key fields in its buffer: 0 = found,
  // whole record in the buffer. The plain fetch leaves the outcome in error_code().
  int fetch(File f);
  void get(File f);
  // The whole text of a field that the last fetch of its file had to cut at
  // the field's width (Windows-1252); empty when the text fitted.
  std::string cut_text(File f, std::string_view field) const;

  // Runs an SQL statement on a file; its rows then arrive one per next().
  void exec_sql(File f, std::string_view statement_1252);
  int next(File f);  // 0 while a row was delivered into the buffer

  // Whether the number field `field` of the record last delivered into the
  // file's buffer (fetch or next row) held a finite number stored as a number;
  // false for a text, a blob, NULL, NaN or an infinity read into it.
  bool number_read(File f, std::string_view field) const;

  // Read-ahead: rows read in bulk, a few statements for the keys of many
  // orders, before the transactions that use them. A fetch of a key read
  // ahead is answered from them (found, or not found when no row had it), and
  // an SQL statement read ahead delivers its rows from them; anything else
  // goes to the database. A bulk read that fails (the seam's ReadAhead)
  // leaves its keys to the database, as if never read ahead.
  //
  // Reads the records of `f` with these keys, each given as the texts of the
  // file's key fields (Windows-1252, as the caller would set them in the
  // buffer); `row`, when given, sees each record found.
  void read_ahead(File f, const std::vector<std::vector<std::string>>& keys,
                  const std::function<void(const void* record)>& row = {});
  // What a statement on `f` that delivers the rows whose `column` holds one
  // value would deliver, for many such statements at once: each is given as
  // its text (Windows-1252, as exec_sql gets it) and the value (Windows-1252).
  // The rows of each keep the order that `order_by` (columns of `f`) gives.
  struct AheadStatement {
    std::string statement;
    std::string value;
  };
  void read_ahead_rows(File f, std::string_view column, const std::vector<AheadStatement>& statements,
                       std::string_view order_by, const std::function<void(const void* record)>& row = {});
  // Forgets everything read ahead.
  void drop_read_ahead();
  // While off, nothing is answered from what was read ahead (an order read again in its transaction).
  void use_read_ahead(bool on) { ahead_on_ = on; }
  bool reading_ahead() const { return ahead_on_; }
  // Whether the last fetch of `f` was answered from the read-ahead.
  bool answered_ahead(File f) const { return answered_ahead_[static_cast<int>(f)]; }
  // The columns of the file's record as its fetch reads them, comma-separated.
  std::string record_columns(File f) const;
  // Whether the statement's current row, read as the file's record (columns
  // in the order of record_columns), holds what `record` holds in every
  // field except `except`.
  bool row_matches(File f, const Statement& st, const void* record, std::string_view except = {}) const;
  // Reads the statement's current row into `record`, as row_matches reads it.
  void read_row(File f, const Statement& st, void* record) const;
  // Whether two records of the file hold the same in every field except `except`.
  bool same_fields(File f, const void* a, const void* b, std::string_view except = {}) const;
  // A record as a fetch or a statement delivered it.
  struct AheadRecord {
    std::string bytes;                                          // laid out as the file's record
    std::vector<const FieldDesc*> unread;                       // number fields not read as numbers
    std::vector<std::pair<const FieldDesc*, std::string>> cut;  // texts cut at their field's width
  };
  // The rows that the statement read ahead would deliver; nullptr when it was not read ahead.
  const std::vector<AheadRecord>* rows_ahead(File f, std::string_view statement_1252) const;
  // The rows the last statement on `f` delivered from the read-ahead; nullptr
  // when it went to the database.
  const std::vector<AheadRecord>* rows_answered_ahead(File f) const { return rows_answered_[static_cast<int>(f)]; }

  // Adds the buffer as a new record. A run error log line written while a
  // transaction is open is kept aside and written right after the
  // transaction ends, so it outlives a rollback and keeps its order; the
  // module stamps RRU:MOMENTO when the line is appended. Once a fault of the
  // platform is known, a business line is not written: it would blame an
  // order for what the platform did (the order cycle logs the real cause).
  void append(File f);
  // Appends RRU as it stands, also after a fault of the platform.
  void append_fault_line();
  // Adds a plain row of an application table (data/register_tables.hpp),
  // through the same seam and with the same error as append().
  template <class Row>
  void append_row(File f, const Row& row) {
    if (faulted(Operation::Append, f)) return;
    if (Statement* st = append_statement(f)) {
      bind_row(*st, row);
      run_insert(f, *st);
    }
  }

  // Writes whose only answer is "done": from hold_writes() on, appends (but
  // the run error log's) and statements given to queue() wait, and
  // send_writes() sends them together, one round trip on a server. It gives
  // the position (from 0) of the first that failed, error_code() and
  // file_error() telling why, or -1 when all were written.
  void hold_writes() {
    holding_ = true;
    held_ = 0;
  }
  bool holding_writes() const { return holding_; }
  void queue(Statement& st) {
    st.queue();
    ++held_;
  }
  int send_writes();
  // Whether the writes held may wait for the commit and go out with it (the
  // order cycle's transactions); set by the one who commits.
  bool commit_sends_writes = false;
  // Leaves the writes held for the commit: should one be refused, the commit
  // undoes the transaction and `refused` is given its position; it tells why
  // in the run error log and gives the result the writer would have given
  // (non-zero), which writes_refused() then returns.
  void send_writes_with_commit(std::function<int(int failed)> refused);
  // The result of the writes the last commit refused; 0 when none was.
  int writes_refused() const { return writes_refused_; }

  // Transaction over the files named; waits at most `wait_seconds` for them.
  void begin(int wait_seconds, std::initializer_list<File> files);
  void commit();
  void rollback();
  bool in_transaction() const;

  int error_code() const { return error_code_; }
  // Lines this module really wrote to the run error log.
  long error_log_lines() const { return log_lines_; }
  // Called with each run error log line this module appends (Windows-1252),
  // whether or not the line could be stored.
  std::function<void(const RRU_Record&)> on_error_log_line;

  // The fault of the platform that the database or the run error log met
  // (UTF-8), or the one the test seam injected; it stays for the module's life.
  const std::optional<std::string>& platform_fault() const;
  const std::string& file_error() const { return file_error_; }

  Connection& connection() { return *connection_; }
  // The identity the platform authenticated for this connection (UTF-8),
  // read the first time it is asked for; empty with `identity_error()` set
  // when the server could not tell.
  const std::string& identity();
  const std::string& identity_error() const { return identity_error_; }
  // A statement prepared once and kept for reuse (posting and services use it).
  Statement* cached(const std::string& sql_utf8);

  // Test seam: returning true makes that operation fail with kDatabaseError.
  // With fault_loses_database the database counts as lost from that
  // operation on: every later operation fails the same way.
  std::function<bool(Operation, File)> fault;
  bool fault_loses_database = false;

 private:
  struct SqlCursor;
  void deliver(File f, const AheadRecord& r);
  bool read_bulk(File f, const std::string& sql, const std::vector<std::string>& values,
                 const std::function<void(Statement&, AheadRecord&&)>& row);
  bool faulted(Operation op, File f);
  void set_error(int code, std::string text);
  void flush_error_log();
  void end_cursors();
  void log_line();
  bool insert_record(File f, const void* buffer);
  Statement* append_statement(File f);  // the file's insert, prepared once
  bool run_insert(File f, Statement& st);
  void write_error_log_line(const RRU_Record& line);

  std::unique_ptr<Connection> connection_;
  std::map<std::string, std::unique_ptr<Statement>> statements_;
  std::vector<std::unique_ptr<SqlCursor>> cursors_;
  Statement* fetch_statements_[kFileCount] = {};   // the key fetch of each file, prepared once
  Statement* append_statements_[kFileCount] = {};  // the insert of each file, prepared once
  std::vector<RRU_Record> pending_log_;
  FaultLatch faults_;  // the run error log not writable, or the database lost through the seam
  bool lost_ = false;
  std::vector<const FieldDesc*> unread_numbers_[kFileCount];               // of the record last delivered
  std::vector<std::pair<const FieldDesc*, std::string>> cut_[kFileCount];  // of the last fetch of each file
  // Read ahead, per file: records by key (nullopt: no such record), and the
  // rows of statements by their text.
  std::unordered_map<std::string, std::optional<AheadRecord>> ahead_keys_[kFileCount];
  std::unordered_map<std::string, std::vector<AheadRecord>> ahead_rows_[kFileCount];
  bool ahead_on_ = true;
  bool holding_ = false;
  int held_ = 0;
  std::function<int(int failed)> refused_;
  int writes_refused_ = 0;
  bool answered_ahead_[kFileCount] = {};
  const std::vector<AheadRecord>* rows_answered_[kFileCount] = {};
  int open_[kFileCount] = {};
  bool ready_[kFileCount] = {};
  int error_code_ = 0;
  long log_lines_ = 0;
  std::string file_error_;
  std::optional<std::string> identity_;
  std::string identity_error_;
};

}  // namespace pgw52
