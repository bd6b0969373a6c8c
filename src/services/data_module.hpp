// The shared data module: record buffers of every database file, file and
// relation managers, key fetches, SQL statements whose rows arrive in a
// record buffer, appends, transactions, and the error of the last operation.
// It works over a Connection, so the run never knows which database is behind it.
#pragma once

#include <functional>
#include <map>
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
enum class Operation { Fetch, Get, Sql, Next, Append, Begin, Commit, Rollback };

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
      run_insert(*st);
    }
  }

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
  bool faulted(Operation op, File f);
  void set_error(int code, std::string text);
  void flush_error_log();
  void end_cursors();
  void log_line();
  bool insert_record(File f, const void* buffer);
  Statement* append_statement(File f);  // the file's insert, prepared once
  bool run_insert(Statement& st);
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
  int open_[kFileCount] = {};
  bool ready_[kFileCount] = {};
  int error_code_ = 0;
  long log_lines_ = 0;
  std::string file_error_;
  std::optional<std::string> identity_;
  std::string identity_error_;
};

}  // namespace pgw52
