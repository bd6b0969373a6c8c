/*
 * Moves records between the database and one buffer per file: a key fetch or an opened statement
 * fills the buffer, an append inserts from it, and the outcome is left in an error code and text.
 * Prepared statements are kept by their SQL text, and the cursors and per-file slots point into
 * that store. Rows read ahead, kept by key or by statement text, answer fetches and statements in
 * place of the database while reading ahead is on. Inserts can be held back to go out with the
 * commit. Error log lines raised inside a transaction wait until commit or rollback has ended it,
 * so they outlive a refused order.
 */
#include "services/data_module.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "services/field_binding.hpp"
#include "services/identity.hpp"
#include "services/sql_literals.hpp"

namespace pgw52 {

// The open statement of one file and how its columns land in the record.
struct DataModule::SqlCursor {
  File file;
  // Borrowed from the statement store, which must outlive the cursor; kept after the rows end so
  // that the same statement can reuse its column mapping.
  Statement* statement = nullptr;
  std::vector<const FieldDesc*> columns;  // per result column; nullptr = not in the record
  bool active = false;
  const std::vector<AheadRecord>* ahead = nullptr;  // rows read ahead, handed out instead of the statement's
  std::size_t ahead_next = 0;
};

namespace {

// The order here, the record's fields without fillers, is a contract: read_record, column_of,
// read_row and insert_record count columns by the same rule, so a change in one must be made in
// all.
std::string column_list(const RecordDesc& d) {
  std::string s;
  for (const FieldDesc& f : d.fields) {
    if (f.kind == Kind::Filler) continue;
    if (!s.empty()) s += ", ";
    s += f.name;
  }
  return s;
}

// Keys and values of one bulk read: many are given in one statement, the
// last repeated to fill it, so that the statement is prepared once.
constexpr std::size_t kAheadChunk = 256;

bool text_field(const FieldDesc& f) { return f.kind == Kind::String || f.kind == Kind::CString; }

// The texts of a key, one string: each with its length before it.
void add_key_part(std::string& key, std::string_view part) {
  // The length keeps different splits apart: the parts "1" and "23" give "1:12:23", while "12" and
  // "3" give "2:121:3". Joined without lengths, both would be "123" and one key would answer for
  // the other.
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

// Reads a row's columns, in the order of the record's fields, into
// `record`: the number fields not read as numbers go to `unread`, the texts
// cut at their field's width to `cut`.
void read_record(const RecordDesc& d, const Statement& st, void* record, std::vector<const FieldDesc*>& unread,
                 std::vector<std::pair<const FieldDesc*, std::string>>& cut) {
  int c = 0;
  for (const FieldDesc& fd : d.fields) {
    if (fd.kind == Kind::Filler) continue;
    std::string whole;
    // The column number advances for real columns alone, since a filler has no place in the SELECT
    // list.
    if (!read_column(st, c++, fd, record, &whole)) unread.push_back(&fd);
    if (!whole.empty()) cut.emplace_back(&fd, std::move(whole));
  }
}

// The position of the field `fd` among the record's columns (its fillers have none).
int column_of(const RecordDesc& d, const FieldDesc* fd) {
  // For the fields A, filler, B the position of B is 1, not 2.
  int c = 0;
  for (const FieldDesc& other : d.fields) {
    if (&other == fd) break;
    if (other.kind != Kind::Filler) ++c;
  }
  return c;
}

// Fillers are skipped, so the target keeps whatever bytes it had there.
void copy_fields(const RecordDesc& d, const void* from, void* to) {
  for (const FieldDesc& fd : d.fields)
    if (fd.kind != Kind::Filler)
      std::memcpy(static_cast<char*>(to) + fd.offset, static_cast<const char*>(from) + fd.offset, fd.size);
}

}  // namespace

DataModule::DataModule(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
  for (const FileInfo& fi : all_files())
    if (void* b = buffer(fi.id)) clear_record(*fi.desc, b);
  // One cursor per file, pushed in the order of the File values, so that a File converted to int
  // indexes its own cursor.
  for (int i = 0; i < kFileCount; ++i) {
    auto c = std::make_unique<SqlCursor>();
    c->file = File(i);
    cursors_.push_back(std::move(c));
  }
}

// An open transaction is rolled back first, because log lines may be written only after it has
// ended. Cursors go before the statements they point into.
DataModule::~DataModule() {
  if (connection_ && connection_->in_transaction()) rollback();
  flush_error_log();
  cursors_.clear();
  statements_.clear();
}

// A null result means the file has no record here; fetch and append turn that into an error, while
// exec_sql then maps no columns.
void* DataModule::buffer(File f) {
  switch (f) {
    case File::CIG: return &CIG;
    case File::CIGT: return &CIGT;
    case File::CIGD: return &CIGD;
    case File::PRO: return &PRO;
    case File::BCO: return &BCO;
    case File::BCU: return &BCU;
    case File::FCT: return &FCT;
    case File::FPF: return &FPF;
    case File::CUE: return &CUE;
    case File::RRU: return &RRU;
    case File::MCH: return &MCH;
    case File::BCT: return &BCT;
    case File::VSV: return &VSV;
    case File::PRM: return &PRM;
    case File::SECUENCIA: return &SECUENCIA;
    default: return nullptr;  // files the run never reads or writes
  }
}

// Asked of the connection once. A failure is remembered too, as an empty identity with its reason
// in identity_error_, so later calls do not ask again.
const std::string& DataModule::identity() {
  if (!identity_) {
    std::string who;
    if (!connection_identity(*connection_, who, identity_error_)) who.clear();
    identity_ = who;
  }
  return *identity_;
}

// The list of unread numbers describes the record in the buffer, so it is emptied together with
// it.
void DataModule::clear(File f) {
  if (void* b = buffer(f)) clear_record(*file_info(f).desc, b);
  unread_numbers_[static_cast<int>(f)].clear();
}

// Answers from the list left by the last read: a name not on it counts as read, even a name the
// record does not have.
bool DataModule::number_read(File f, std::string_view field) const {
  for (const FieldDesc* fd : unread_numbers_[static_cast<int>(f)])
    if (fd->name == field) return false;
  return true;
}

void DataModule::open_relation(File f) { ++open_[static_cast<int>(f)]; }
void DataModule::close_relation(File f) {
  int& n = open_[static_cast<int>(f)];
  if (n > 0) --n;
}
void DataModule::make_ready(File f) { ready_[static_cast<int>(f)] = true; }

// Once the database counts as lost, every call here fails without asking the hook again. Otherwise
// the hook decides, and with fault_loses_database its first fault makes the loss permanent. The
// error is already set when this returns true, so callers just leave.
bool DataModule::faulted(Operation op, File f) {
  if (!lost_ && !(fault && fault(op, f))) return false;
  const std::string what = "fault injected into " + std::string(file_info(f).table);
  if (fault_loses_database && !lost_) {
    lost_ = true;
    faults_.note(FaultKind::ConnectionLost, what);
  }
  set_error(kDatabaseError, what);
  return true;
}

const std::optional<std::string>& DataModule::platform_fault() const {
  // A cause reported by the connection takes precedence over one noted by this module.
  const std::optional<std::string>& database = connection_->platform_fault();
  return database ? database : faults_.cause();
}

void DataModule::set_error(int code, std::string text) {
  error_code_ = code;
  file_error_ = std::move(text);
}

Statement* DataModule::cached(const std::string& sql) {
  if (lost_) return nullptr;
  auto it = statements_.find(sql);
  if (it != statements_.end()) {
    // A statement may still stand on a row from its last use, so it is reset before it is handed
    // out. Two users of the same SQL text therefore share one statement and one position: the
    // second ends the rows of the first.
    it->second->reset();
    return it->second.get();
  }
  auto st = connection_->prepare(sql);
  // A failed preparation is not stored, so the next call with this text tries again.
  if (!st) return nullptr;
  return statements_.emplace(sql, std::move(st)).first->second.get();
}

// The caller puts the key into the buffer's key fields first; the row found then overwrites the
// whole record. When no row is found the buffer stays as it was. Rows held ahead are asked first,
// then the file's prepared SELECT.
int DataModule::fetch(File f) {
  const FileInfo& fi = file_info(f);
  void* buf = buffer(f);
  cut_[static_cast<int>(f)].clear();
  if (faulted(Operation::Fetch, f)) return error_code_;
  if (!buf || fi.key_count == 0) {
    set_error(kDatabaseError, trf("{} no tiene llave", fi.table));
    return error_code_;
  }
  answered_ahead_[static_cast<int>(f)] = false;
  if (ahead_on_ && !ahead_keys_[static_cast<int>(f)].empty()) {
    std::string key;
    // Built from the same bound texts and length prefixes that read_ahead uses; any difference in
    // form would make held keys miss.
    for (int k = 0; k < fi.key_count; ++k) add_key_part(key, bound_text(*fi.desc->find(fi.key_fields[k]), buf));
    const auto& held = ahead_keys_[static_cast<int>(f)];
    if (const auto it = held.find(key); it != held.end()) {
      answered_ahead_[static_cast<int>(f)] = true;
      // A held key without a record means the database was asked and had no such row, so not found
      // is answered without a statement. A key absent from the map was not read ahead and goes on
      // to the SELECT.
      if (!it->second) {
        set_error(kRecordNotFound, tr("registro no encontrado"));
        return error_code_;
      }
      deliver(f, *it->second);
      // Copied apart from deliver, which also serves the rows of statements, and those keep no cut
      // texts.
      cut_[static_cast<int>(f)] = it->second->cut;
      set_error(kNoError, {});
      return kNoError;
    }
  }
  // A reference to the file's slot, so the statement found below is kept for the next fetch. If
  // preparation fails the slot stays null and the next fetch tries again.
  Statement*& st = fetch_statements_[static_cast<int>(f)];
  if (st) {
    st->reset();
  } else {
    std::string sql = "SELECT " + column_list(*fi.desc) + " FROM " + std::string(fi.table) + " WHERE ";
    for (int k = 0; k < fi.key_count; ++k) {
      if (k) sql += " AND ";
      sql += std::string(fi.key_fields[k]) + " = ?";
    }
    st = cached(sql);
  }
  if (!st) {
    set_error(kDatabaseError, connection_->last_error());
    return error_code_;
  }
  // Parameters count from 1 and key fields from 0: the first key field goes to parameter 1.
  for (int k = 0; k < fi.key_count; ++k) bind_field(*st, k + 1, *fi.desc->find(fi.key_fields[k]), buf);
  const Step r = st->step();
  if (r == Step::Error) {
    set_error(kDatabaseError, connection_->last_error());
    return error_code_;
  }
  if (r == Step::Done) {
    set_error(kRecordNotFound, tr("registro no encontrado"));
    return error_code_;
  }
  auto& unread = unread_numbers_[static_cast<int>(f)];
  // Emptied only once a row has arrived, because until then the list still describes the record
  // left in the buffer.
  unread.clear();
  read_record(*fi.desc, *st, buf, unread, cut_[static_cast<int>(f)]);
  st->reset();
  set_error(kNoError, {});
  return kNoError;
}

void DataModule::get(File f) { fetch(f); }

// Gives the full text of a field that did not fit its width in the last fetch, and an empty text
// for a field that was not cut.
std::string DataModule::cut_text(File f, std::string_view field) const {
  for (const auto& [fd, whole] : cut_[static_cast<int>(f)])
    if (fd->name == field) return whole;
  return {};
}

// Prepares and binds but takes no step: a failure in running the statement shows at the first
// next. Any rows left from the file's previous statement are given up.
void DataModule::exec_sql(File f, std::string_view statement) {
  SqlCursor& cur = *cursors_[static_cast<int>(f)];
  cur.active = false;
  cur.ahead = nullptr;
  rows_answered_[static_cast<int>(f)] = nullptr;
  if (faulted(Operation::Sql, f)) return;
  if (const auto* rows = rows_ahead(f, statement)) {
    cur.ahead = rows;
    cur.ahead_next = 0;
    cur.active = true;
    // Remembers which held list answered; it stays null when the statement itself runs.
    rows_answered_[static_cast<int>(f)] = rows;
    set_error(kNoError, {});
    return;
  }
  std::vector<std::string> values;
  // The literals move out of the text into parameters, so statements that differ in their values
  // alone share one prepared statement, whose new values are bound below.
  const std::string sql = parameterize_literals(to_utf8(clip(statement)), values);
  Statement* st = cached(sql);
  if (!st) {
    set_error(kDatabaseError, connection_->last_error());
    return;
  }
  for (std::size_t i = 0; i < values.size(); ++i) st->bind_text(int(i + 1), values[i]);
  // The same statement again (the next order's) lands its columns as the last time.
  if (cur.statement != st || cur.columns.size() != std::size_t(st->column_count())) {
    cur.statement = st;
    cur.columns.clear();
    const RecordDesc* desc = file_info(f).desc;
    // Columns are matched to fields by name. One without a field in the record, or any column of a
    // file without a buffer, gets null and is passed over by next.
    for (int c = 0; c < st->column_count(); ++c)
      cur.columns.push_back(desc && buffer(f) ? desc->find(st->column_name(c)) : nullptr);
  }
  cur.active = true;
  set_error(kNoError, {});
}

// Brings one row into the buffer and returns non-zero at the end, on a fault or when no statement
// is open, so a loop can stop on any non-zero code. The error code tells the end from a failure.
int DataModule::next(File f) {
  SqlCursor& cur = *cursors_[static_cast<int>(f)];
  if (!cur.active) {
    set_error(kRecordNotFound, tr("no hay más filas"));
    return error_code_;
  }
  if (faulted(Operation::Next, f)) {
    cur.active = false;
    return error_code_;
  }
  if (cur.ahead) {
    // With two held rows, positions 0 and 1 are delivered and position 2 ends the cursor; an empty
    // list ends on the first call.
    if (cur.ahead_next == cur.ahead->size()) {
      cur.active = false;
      set_error(kRecordNotFound, tr("no hay más filas"));
      return error_code_;
    }
    deliver(f, (*cur.ahead)[cur.ahead_next++]);
    set_error(kNoError, {});
    return kNoError;
  }
  const Step r = cur.statement->step();
  if (r != Step::Row) {
    cur.active = false;
    if (r == Step::Error)
      set_error(kDatabaseError, connection_->last_error());
    else
      set_error(kRecordNotFound, tr("no hay más filas"));
    // Reset comes after the error text has been taken, so that the text is still the one of the
    // failed step.
    cur.statement->reset();
    return error_code_;
  }
  void* buf = buffer(f);
  auto& unread = unread_numbers_[static_cast<int>(f)];
  unread.clear();
  // Only fields named by the statement's columns are written; the others keep what the buffer held
  // before.
  for (std::size_t c = 0; c < cur.columns.size(); ++c)
    if (cur.columns[c] && !read_column(*cur.statement, int(c), *cur.columns[c], buf)) unread.push_back(cur.columns[c]);
  set_error(kNoError, {});
  return kNoError;
}

// The unread numbers travel with the bytes, so number_read answers for a held row as it would for
// one just read.
void DataModule::deliver(File f, const AheadRecord& r) {
  if (void* buf = buffer(f)) copy_fields(*file_info(f).desc, r.bytes.data(), buf);
  unread_numbers_[static_cast<int>(f)] = r.unread;
}

// For statements built by callers whose rows go to read_row or row_matches, which expect exactly
// these columns in this order from the first one on.
std::string DataModule::record_columns(File f) const { return column_list(*file_info(f).desc); }

// The callback gets the statement still standing on the row, so it can read raw column texts
// besides the record. False means a statement failed, possibly after some rows were already passed
// on; callers must then discard what they collected.
bool DataModule::read_bulk(File f, const std::string& sql, const std::vector<std::string>& values,
                           const std::function<void(Statement&, AheadRecord&&)>& row) {
  const RecordDesc& d = *file_info(f).desc;
  Statement* st = cached(sql);
  if (!st) return false;
  for (std::size_t i = 0; i < values.size(); ++i) st->bind_text(int(i + 1), values[i]);
  Step r;
  while ((r = st->step()) == Step::Row) {
    AheadRecord rec;
    rec.bytes.assign(d.size, '\0');
    clear_record(d, rec.bytes.data());
    read_record(d, *st, rec.bytes.data(), rec.unread, rec.cut);
    row(*st, std::move(rec));
  }
  st->reset();
  return r != Step::Error;
}

// Reads the rows of many keys in bulk and holds them for fetch; `row` sees each record as it
// arrives. Keys already held are not read again, so their answers stay as first read until
// drop_read_ahead. The buffer is not touched.
void DataModule::read_ahead(File f, const std::vector<std::vector<std::string>>& keys,
                            const std::function<void(const void* record)>& row) {
  const FileInfo& fi = file_info(f);
  if (!fi.desc || fi.key_count == 0 || keys.empty()) return;
  std::vector<const FieldDesc*> key_fields;
  std::vector<int> key_columns;  // positions of the key fields among the record's columns
  for (int k = 0; k < fi.key_count; ++k) {
    const FieldDesc* fd = fi.desc->find(fi.key_fields[k]);
    if (!fd || !text_field(*fd)) return;  // only keys of texts are read ahead
    key_fields.push_back(fd);
    key_columns.push_back(column_of(*fi.desc, fd));
  }
  // The caller's error state is saved and put back at the end, since a failed read ahead only
  // means that fetch asks the database itself.
  const int code = error_code_;
  const std::string text = file_error_;
  auto& held = ahead_keys_[static_cast<int>(f)];
  // The distinct keys not yet held, as the fetch will bind them.
  std::vector<std::vector<std::string>> wanted;
  // Runs parallel to `wanted`: names[i] is the map key of the values in wanted[i].
  std::vector<std::string> names;
  std::unordered_set<std::string> named;
  for (const auto& k : keys) {
    if (k.size() != key_fields.size()) continue;
    std::vector<std::string> bound;
    std::string name;
    for (std::size_t i = 0; i < k.size(); ++i) {
      bound.push_back(bound_text(*key_fields[i], k[i]));
      add_key_part(name, bound.back());
    }
    // Skips keys already held and repeats within this call, so each place in a chunk below goes to
    // a new key.
    if (held.contains(name) || !named.insert(name).second) continue;
    names.push_back(std::move(name));
    wanted.push_back(std::move(bound));
  }
  std::string one;
  if (key_fields.size() == 1) {
    one = "?";
  } else {
    one = "(?";
    for (std::size_t i = 1; i < key_fields.size(); ++i) one += ", ?";
    one += ")";
  }
  // One key field gives "A IN (?, ?, ...)"; two give "(A, B) IN (VALUES (?, ?), (?, ?), ...)". The
  // number of marks is fixed by the chunk size, not by the keys given.
  std::string sql = "SELECT " + column_list(*fi.desc) + " FROM " + std::string(fi.table) + " WHERE ";
  if (key_fields.size() == 1) {
    sql += std::string(fi.key_fields[0]) + " IN (";
  } else {
    sql += "(";
    for (std::size_t i = 0; i < key_fields.size(); ++i) sql += (i ? ", " : "") + std::string(fi.key_fields[i]);
    sql += ") IN (VALUES ";
  }
  for (std::size_t i = 0; i < kAheadChunk; ++i) sql += (i ? ", " : "") + one;
  sql += ")";
  // With 300 keys the first pass takes 0 to 255 and the second 256 to 299; in the second, key 299
  // fills places 43 to 255.
  for (std::size_t first = 0; first < wanted.size(); first += kAheadChunk) {
    const std::size_t last = std::min(wanted.size(), first + kAheadChunk);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < kAheadChunk; ++i)
      for (const std::string& v : wanted[std::min(first + i, last - 1)]) values.push_back(v);
    // Rows are collected apart and reach the held answers only if the whole chunk was read.
    // Otherwise a failure halfway would leave existing rows marked as absent.
    std::unordered_map<std::string, std::optional<AheadRecord>> found;
    if (faulted(Operation::ReadAhead, f)) continue;
    const bool read = read_bulk(f, sql, values, [&](Statement& st, AheadRecord&& rec) {
      std::string name;
      for (const int c : key_columns) add_key_part(name, st.column_view(c));
      // Should several rows share a key, the first is kept, as fetch also takes just one.
      if (found.contains(name)) return;
      if (row) row(rec.bytes.data());
      found.emplace(std::move(name), std::move(rec));
    });
    if (!read) continue;  // the fetch reads these keys itself
    for (std::size_t i = first; i < last; ++i) {
      auto it = found.find(names[i]);
      // A key without a row is held as empty, which lets fetch answer not found.
      held.emplace(names[i], it == found.end() ? std::nullopt : std::move(it->second));
    }
  }
  // After a lost database the error stands, so the caller sees it.
  if (!lost_) set_error(code, text);
}

// Reads the rows of many statements at once and files them under each statement's text, for
// exec_sql to hand out. The caller must see to it that each statement selects this file's rows
// where `column` equals its value, in the order of `order_by`; its text is not compared with the
// query built here.
void DataModule::read_ahead_rows(File f, std::string_view column, const std::vector<AheadStatement>& statements,
                                 std::string_view order_by, const std::function<void(const void* record)>& row) {
  const FileInfo& fi = file_info(f);
  const FieldDesc* fd = fi.desc ? fi.desc->find(column) : nullptr;
  if (!fd || !text_field(*fd) || statements.empty()) return;
  const int column_at = column_of(*fi.desc, fd);
  const int code = error_code_;
  const std::string text = file_error_;
  auto& held = ahead_rows_[static_cast<int>(f)];
  std::string sql =
      "SELECT " + column_list(*fi.desc) + " FROM " + std::string(fi.table) + " WHERE " + std::string(column) + " IN (";
  for (std::size_t i = 0; i < kAheadChunk; ++i) sql += i ? ", ?" : "?";
  // Sorting by the column first groups the rows of one value; within a group they keep the order
  // the single statement would give.
  sql += ") ORDER BY " + std::string(column) + ", " + std::string(order_by);
  for (std::size_t first = 0; first < statements.size(); first += kAheadChunk) {
    const std::size_t last = std::min(statements.size(), first + kAheadChunk);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < kAheadChunk; ++i)
      values.push_back(to_utf8(statements[std::min(first + i, last - 1)].value));
    std::unordered_map<std::string, std::vector<AheadRecord>> found;
    if (faulted(Operation::ReadAhead, f)) continue;
    const bool read = read_bulk(f, sql, values, [&](Statement& st, AheadRecord&& rec) {
      // Called before the cut texts are dropped and before the chunk is known to be complete.
      if (row) row(rec.bytes.data());
      rec.cut.clear();  // a statement's rows keep no cut texts
      found[std::string(st.column_view(column_at))].push_back(std::move(rec));
    });
    if (!read) continue;  // the statements run themselves
    for (std::size_t i = first; i < last; ++i) {
      const AheadStatement& a = statements[i];
      auto it = found.find(to_utf8(a.value));
      // Keyed by the clipped text, the form rows_ahead looks up. The rows are copied, not moved,
      // because two statements may ask for the same value. A statement without rows holds an empty
      // list, and rows held earlier under the same text are replaced.
      held[std::string(clip(a.statement))] = it == found.end() ? std::vector<AheadRecord>{} : it->second;
    }
  }
  if (!lost_) set_error(code, text);
}

// Null means the statement must run; a pointer to an empty list means it is known to have no rows.
const std::vector<DataModule::AheadRecord>* DataModule::rows_ahead(File f, std::string_view statement) const {
  if (!ahead_on_) return nullptr;
  const auto& held = ahead_rows_[static_cast<int>(f)];
  if (held.empty()) return nullptr;
  const auto it = held.find(std::string(clip(statement)));
  return it == held.end() ? nullptr : &it->second;
}

void DataModule::drop_read_ahead() {
  // Cursors may point into the held lists, so they are ended before the lists are emptied.
  end_cursors();
  for (auto& h : ahead_keys_) h.clear();
  for (auto& h : ahead_rows_) h.clear();
  for (auto& r : rows_answered_) r = nullptr;
  for (bool& a : answered_ahead_) a = false;
}

// Fills a record of the caller's and leaves the file's buffer and its list of unread numbers
// alone. The record is cleared first, so that two rows read this way can be compared byte by byte.
void DataModule::read_row(File f, const Statement& st, void* record) const {
  const RecordDesc& d = *file_info(f).desc;
  clear_record(d, record);
  int c = 0;
  for (const FieldDesc& fd : d.fields)
    if (fd.kind != Kind::Filler) read_column(st, c++, fd, record);
}

// Compares stored bytes, not values, so both records should have been filled the same way.
// `except` names one field that may differ.
bool DataModule::same_fields(File f, const void* a, const void* b, std::string_view except) const {
  for (const FieldDesc& fd : file_info(f).desc->fields) {
    if (fd.kind == Kind::Filler || fd.name == except) continue;
    if (std::memcmp(static_cast<const char*>(a) + fd.offset, static_cast<const char*>(b) + fd.offset, fd.size) != 0)
      return false;
  }
  return true;
}

// Tells whether a row just read still equals a record read earlier, using a scratch record of its
// own.
bool DataModule::row_matches(File f, const Statement& st, const void* record, std::string_view except) const {
  std::string now(file_info(f).desc->size, '\0');
  read_row(f, st, now.data());
  return same_fields(f, now.data(), record, except);
}

void DataModule::append(File f) {
  if (faulted(Operation::Append, f)) return;
  if (f == File::RRU) {
    // Once a platform fault is known, ordinary log lines are dropped here; append_fault_line skips
    // this test, so the line that reports the fault still goes out.
    if (!platform_fault()) log_line();
    return;
  }
  const FileInfo& fi = file_info(f);
  void* buf = buffer(f);
  if (!buf) {
    set_error(kDatabaseError, trf("{} no tiene registro", fi.table));
    return;
  }
  insert_record(f, buf);
}

void DataModule::append_fault_line() { log_line(); }

// The callback receives the position of the refused write, and commit keeps its result in
// writes_refused_. It serves one transaction: send_writes, commit and rollback each discard it.
void DataModule::send_writes_with_commit(std::function<int(int failed)> refused) { refused_ = std::move(refused); }

// Sends the held writes now, inside the transaction. Holding ends first, so later inserts run at
// once. Returns the position of the refused write, or a negative number when none was refused.
int DataModule::send_writes() {
  holding_ = false;
  refused_ = nullptr;
  const int failed = connection_->run_queued();
  if (failed >= 0)
    set_error(kDatabaseError, connection_->last_error());
  else
    set_error(kNoError, {});
  return failed;
}

void DataModule::log_line() {
  RRU.MOMENTO = iso_timestamp_now();
  if (on_error_log_line) on_error_log_line(RRU);
  if (connection_->in_transaction()) {
    // A copy waits outside the database, because a line inserted now would vanish with the order's
    // rollback.
    pending_log_.push_back(RRU);
    set_error(kNoError, {});
    return;
  }
  write_error_log_line(RRU);
}

// Takes the file's kept statement, or the one made from its plain description, or one built from
// its fields with a mark per column; the last two are kept in the slot for later appends.
Statement* DataModule::append_statement(File f) {
  const FileInfo& fi = file_info(f);
  Statement*& st = append_statements_[static_cast<int>(f)];
  if (st) {
    st->reset();
  } else if (fi.plain) {
    st = cached(insert_sql(*fi.plain));
  } else {
    std::string cols = column_list(*fi.desc), marks;
    for (const FieldDesc& fd : fi.desc->fields)
      if (fd.kind != Kind::Filler) marks += marks.empty() ? "?" : ", ?";
    st = cached("INSERT INTO " + std::string(fi.table) + " (" + cols + ") VALUES (" + marks + ")");
  }
  if (!st) set_error(kDatabaseError, connection_->last_error());
  return st;
}

bool DataModule::run_insert(File f, Statement& st) {
  // Writes held for the commit go out with it; the run error log is written at once.
  if (holding_ && f != File::RRU) {
    // Success here means queued, not stored: a refusal of this row comes out in commit or
    // send_writes.
    queue(st);
    set_error(kNoError, {});
    return true;
  }
  if (st.step() == Step::Error) {
    set_error(kDatabaseError, connection_->last_error());
    st.reset();
    return false;
  }
  st.reset();
  set_error(kNoError, {});
  return true;
}

// Binds in the order of column_list, fillers skipped, so the n-th mark gets the n-th column's
// value.
bool DataModule::insert_record(File f, const void* buf) {
  Statement* st = append_statement(f);
  if (!st) return false;
  int i = 1;
  for (const FieldDesc& fd : file_info(f).desc->fields)
    if (fd.kind != Kind::Filler) bind_field(*st, i++, fd, buf);
  return run_insert(f, *st);
}

void DataModule::write_error_log_line(const RRU_Record& line) {
  if (!lost_ && insert_record(File::RRU, &line)) {
    // Counts lines stored in the table, not those that end on standard error.
    ++log_lines_;
    return;
  }
  // The error log is never lost: a line that cannot be stored goes to standard
  // error, and a run whose error log cannot be written must not go on.
  const std::string why = lost_ ? std::string(tr("la base de datos se perdió")) : connection_->last_error();
  faults_.note(FaultKind::ErrorLog, why);
  set_error(kDatabaseError, why);
  std::fprintf(
      stderr, "pgw52: %s\n",
      trf("no se puede escribir en el registro de errores de la corrida ({}): {}", why, to_utf8(line.MENSAJE.clipped()))
          .c_str());
}

void DataModule::flush_error_log() {
  std::vector<RRU_Record> lines;
  // The waiting list is emptied before writing starts, so no line is taken twice. The transaction
  // must have ended by now, as the lines are inserted without testing for one.
  lines.swap(pending_log_);
  for (const RRU_Record& l : lines) write_error_log_line(l);
}

void DataModule::begin(int wait_seconds, std::initializer_list<File>) {
  if (faulted(Operation::Begin, File::MCP)) return;
  end_cursors();
  if (!connection_->begin(wait_seconds * 1000)) {
    // A failed begin is reported as a busy file unless the connection knows a platform fault, so
    // callers can tell a wait that ran out from a broken database.
    set_error(connection_->platform_fault() ? kDatabaseError : kFileBusy, connection_->last_error());
    return;
  }
  set_error(kNoError, {});
}

void DataModule::end_cursors() {
  for (auto& c : cursors_) {
    // A cursor on held rows may still carry the statement of an earlier exec_sql, which it is not
    // using, so that one is not reset.
    if (c->active && c->statement && !c->ahead) c->statement->reset();
    c->active = false;
    c->ahead = nullptr;
  }
}

// Ends the transaction either way: stored, or rolled back with the reason in the error code and
// text. Callers must read that code, since nothing is returned.
void DataModule::commit() {
  end_cursors();
  writes_refused_ = 0;
  // The holding state is taken out before anything is sent, so that whatever the callback writes
  // runs at once instead of joining the queue.
  const bool held = holding_;
  const auto refused = std::move(refused_);
  holding_ = false;
  refused_ = nullptr;
  int failed = -1;
  if (faulted(Operation::Commit, File::MCP)) {
    if (held) connection_->drop_queued();
    connection_->rollback();
  } else if (held ? (failed = connection_->commit_queued()) >= 0 : !connection_->commit()) {
    set_error(kDatabaseError, connection_->last_error());
    // Only a position below held_ is one of the held writes; for any other the callback has
    // nothing to explain.
    if (failed >= 0 && failed < held_ && refused) {
      // A write the commit carried was refused: its writer tells why, as if it had sent it itself.
      const std::string text = file_error_;
      writes_refused_ = refused(failed);
      // The callback may have run statements of its own, so the commit's error is put back.
      set_error(kDatabaseError, text);
    }
    // The callback runs before this, so log lines it raises inside the open transaction wait, and
    // are written by the flush below once the rollback is done.
    if (connection_->in_transaction()) connection_->rollback();
  } else {
    set_error(kNoError, {});
  }
  // Writing log lines sets the error state for each insert; without this copy a failed commit
  // could look like a success.
  const int code = error_code_;
  const std::string text = file_error_;
  flush_error_log();
  set_error(code, text);
}

void DataModule::rollback() {
  end_cursors();
  // Held writes were not sent yet, so they are dropped from the queue; the rollback undoes those
  // already run.
  if (holding_) connection_->drop_queued();
  holding_ = false;
  refused_ = nullptr;
  if (!connection_->rollback())
    set_error(kDatabaseError, connection_->last_error());
  else
    set_error(kNoError, {});
  const int code = error_code_;
  const std::string text = file_error_;
  flush_error_log();
  set_error(code, text);
}

bool DataModule::in_transaction() const { return connection_->in_transaction(); }

}  // namespace pgw52
