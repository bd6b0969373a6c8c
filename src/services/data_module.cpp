#include "services/data_module.hpp"

#include <cstdio>
#include <cstring>

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "services/field_binding.hpp"
#include "services/identity.hpp"
#include "services/sql_literals.hpp"

namespace pgw52 {

// The open statement of one file and how its columns land in the record.
struct DataModule::SqlCursor {
  File file;
  Statement* statement = nullptr;
  std::vector<const FieldDesc*> columns;  // per result column; nullptr = not in the record
  bool active = false;
};

namespace {

std::string column_list(const RecordDesc& d) {
  std::string s;
  for (const FieldDesc& f : d.fields) {
    if (f.kind == Kind::Filler) continue;
    if (!s.empty()) s += ", ";
    s += f.name;
  }
  return s;
}

}  // namespace

DataModule::DataModule(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
  for (const FileInfo& fi : all_files())
    if (void* b = buffer(fi.id)) clear_record(*fi.desc, b);
  for (int i = 0; i < kFileCount; ++i) {
    auto c = std::make_unique<SqlCursor>();
    c->file = File(i);
    cursors_.push_back(std::move(c));
  }
}

DataModule::~DataModule() {
  if (connection_ && connection_->in_transaction()) rollback();
  flush_error_log();
  cursors_.clear();
  statements_.clear();
}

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

const std::string& DataModule::identity() {
  if (!identity_) {
    std::string who;
    if (!connection_identity(*connection_, who, identity_error_)) who.clear();
    identity_ = who;
  }
  return *identity_;
}

void DataModule::clear(File f) {
  if (void* b = buffer(f)) clear_record(*file_info(f).desc, b);
  unread_numbers_[static_cast<int>(f)].clear();
}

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
    it->second->reset();
    return it->second.get();
  }
  auto st = connection_->prepare(sql);
  if (!st) return nullptr;
  return statements_.emplace(sql, std::move(st)).first->second.get();
}

int DataModule::fetch(File f) {
  const FileInfo& fi = file_info(f);
  void* buf = buffer(f);
  cut_[static_cast<int>(f)].clear();
  if (faulted(Operation::Fetch, f)) return error_code_;
  if (!buf || fi.key_count == 0) {
    set_error(kDatabaseError, trf("{} no tiene llave", fi.table));
    return error_code_;
  }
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
  unread.clear();
  int c = 0;
  auto& cut = cut_[static_cast<int>(f)];
  for (const FieldDesc& fd : fi.desc->fields) {
    if (fd.kind == Kind::Filler) continue;
    std::string whole;
    if (!read_column(*st, c++, fd, buf, &whole)) unread.push_back(&fd);
    if (!whole.empty()) cut.emplace_back(&fd, std::move(whole));
  }
  st->reset();
  set_error(kNoError, {});
  return kNoError;
}

void DataModule::get(File f) { fetch(f); }

std::string DataModule::cut_text(File f, std::string_view field) const {
  for (const auto& [fd, whole] : cut_[static_cast<int>(f)])
    if (fd->name == field) return whole;
  return {};
}

void DataModule::exec_sql(File f, std::string_view statement) {
  SqlCursor& cur = *cursors_[static_cast<int>(f)];
  cur.active = false;
  if (faulted(Operation::Sql, f)) return;
  std::vector<std::string> values;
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
    for (int c = 0; c < st->column_count(); ++c)
      cur.columns.push_back(desc && buffer(f) ? desc->find(st->column_name(c)) : nullptr);
  }
  cur.active = true;
  set_error(kNoError, {});
}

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
  const Step r = cur.statement->step();
  if (r != Step::Row) {
    cur.active = false;
    if (r == Step::Error)
      set_error(kDatabaseError, connection_->last_error());
    else
      set_error(kRecordNotFound, tr("no hay más filas"));
    cur.statement->reset();
    return error_code_;
  }
  void* buf = buffer(f);
  auto& unread = unread_numbers_[static_cast<int>(f)];
  unread.clear();
  for (std::size_t c = 0; c < cur.columns.size(); ++c)
    if (cur.columns[c] && !read_column(*cur.statement, int(c), *cur.columns[c], buf)) unread.push_back(cur.columns[c]);
  set_error(kNoError, {});
  return kNoError;
}

void DataModule::append(File f) {
  if (faulted(Operation::Append, f)) return;
  if (f == File::RRU) {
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

void DataModule::log_line() {
  RRU.MOMENTO = iso_timestamp_now();
  if (on_error_log_line) on_error_log_line(RRU);
  if (connection_->in_transaction()) {
    pending_log_.push_back(RRU);
    set_error(kNoError, {});
    return;
  }
  write_error_log_line(RRU);
}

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

bool DataModule::run_insert(Statement& st) {
  if (st.step() == Step::Error) {
    set_error(kDatabaseError, connection_->last_error());
    st.reset();
    return false;
  }
  st.reset();
  set_error(kNoError, {});
  return true;
}

bool DataModule::insert_record(File f, const void* buf) {
  Statement* st = append_statement(f);
  if (!st) return false;
  int i = 1;
  for (const FieldDesc& fd : file_info(f).desc->fields)
    if (fd.kind != Kind::Filler) bind_field(*st, i++, fd, buf);
  return run_insert(*st);
}

void DataModule::write_error_log_line(const RRU_Record& line) {
  if (!lost_ && insert_record(File::RRU, &line)) {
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
  lines.swap(pending_log_);
  for (const RRU_Record& l : lines) write_error_log_line(l);
}

void DataModule::begin(int wait_seconds, std::initializer_list<File>) {
  if (faulted(Operation::Begin, File::MCP)) return;
  end_cursors();
  if (!connection_->begin(wait_seconds * 1000)) {
    set_error(connection_->platform_fault() ? kDatabaseError : kFileBusy, connection_->last_error());
    return;
  }
  set_error(kNoError, {});
}

void DataModule::end_cursors() {
  for (auto& c : cursors_) {
    if (c->active && c->statement) c->statement->reset();
    c->active = false;
  }
}

void DataModule::commit() {
  end_cursors();
  if (faulted(Operation::Commit, File::MCP)) {
    connection_->rollback();
  } else if (!connection_->commit()) {
    set_error(kDatabaseError, connection_->last_error());
    connection_->rollback();
  } else {
    set_error(kNoError, {});
  }
  const int code = error_code_;
  const std::string text = file_error_;
  flush_error_log();
  set_error(code, text);
}

void DataModule::rollback() {
  end_cursors();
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
