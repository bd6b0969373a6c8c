#include "services/data_module.hpp"

#include <cstdio>
#include <cstring>

#include "data/cp1252.hpp"
#include "services/field_binding.hpp"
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
    case File::CHQ: return &CHQ;
    default: return nullptr;  // files the run never reads or writes
  }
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
  if (fault && fault(op, f)) {
    set_error(kDatabaseError, "fault injected into " + std::string(file_info(f).table));
    return true;
  }
  return false;
}

void DataModule::set_error(int code, std::string text) {
  error_code_ = code;
  file_error_ = std::move(text);
}

Statement* DataModule::cached(const std::string& sql) {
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
  if (faulted(Operation::Fetch, f)) return error_code_;
  if (!buf || fi.key_count == 0) {
    set_error(kDatabaseError, std::string(fi.table) + " has no key");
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
    set_error(kRecordNotFound, "record not found");
    return error_code_;
  }
  auto& unread = unread_numbers_[static_cast<int>(f)];
  unread.clear();
  int c = 0;
  for (const FieldDesc& fd : fi.desc->fields) {
    if (fd.kind == Kind::Filler) continue;
    if (!read_column(*st, c++, fd, buf)) unread.push_back(&fd);
  }
  st->reset();
  set_error(kNoError, {});
  return kNoError;
}

void DataModule::get(File f) { fetch(f); }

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
    set_error(kRecordNotFound, "no more rows");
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
      set_error(kRecordNotFound, "no more rows");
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
  if (f == File::RRU) ++log_lines_;
  if (f == File::RRU && connection_->in_transaction()) {
    pending_log_.push_back(to_utf8(RRU.MENSAJE.clipped()));
    set_error(kNoError, {});
    return;
  }
  if (f == File::RRU) {
    write_error_log_line(to_utf8(RRU.MENSAJE.clipped()));
    return;
  }
  const FileInfo& fi = file_info(f);
  void* buf = buffer(f);
  if (!buf) {
    set_error(kDatabaseError, std::string(fi.table) + " has no record");
    return;
  }
  Statement*& st = append_statements_[static_cast<int>(f)];
  if (st) {
    st->reset();
  } else {
    std::string cols = column_list(*fi.desc), marks;
    for (const FieldDesc& fd : fi.desc->fields)
      if (fd.kind != Kind::Filler) marks += marks.empty() ? "?" : ", ?";
    st = cached("INSERT INTO " + std::string(fi.table) + " (" + cols + ") VALUES (" + marks + ")");
  }
  if (!st) {
    set_error(kDatabaseError, connection_->last_error());
    return;
  }
  int i = 1;
  for (const FieldDesc& fd : fi.desc->fields)
    if (fd.kind != Kind::Filler) bind_field(*st, i++, fd, buf);
  if (st->step() == Step::Error) {
    set_error(kDatabaseError, connection_->last_error());
    st->reset();
    return;
  }
  st->reset();
  set_error(kNoError, {});
}

void DataModule::write_error_log_line(const std::string& utf8) {
  // The error log is never lost: a line that cannot be stored goes to standard error.
  Statement* st = cached("INSERT INTO RRU (MENSAJE) VALUES (?)");
  bool ok = st != nullptr;
  if (ok) {
    st->bind_text(1, utf8);
    ok = st->step() != Step::Error;
    st->reset();
  }
  if (ok) {
    set_error(kNoError, {});
  } else {
    set_error(kDatabaseError, connection_->last_error());
    std::fprintf(stderr, "pgw52: run error log not writable (%s): %s\n", connection_->last_error().c_str(),
                 std::string(clip(utf8)).c_str());
  }
}

void DataModule::flush_error_log() {
  std::vector<std::string> lines;
  lines.swap(pending_log_);
  for (const std::string& l : lines) write_error_log_line(l);
}

void DataModule::begin(int wait_seconds, std::initializer_list<File>) {
  if (faulted(Operation::Begin, File::MCP)) return;
  end_cursors();
  if (!connection_->begin(wait_seconds * 1000)) {
    set_error(kFileBusy, connection_->last_error());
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
