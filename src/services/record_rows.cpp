/*
 * Builds SELECT and INSERT statements from a record's field list and moves rows between the
 * database and a raw record buffer. Both directions walk the fields through for_each_column, so
 * names, marks and positions stay in step without a column map. Failures come back as false with a
 * text in `error`.
 */
#include "services/record_rows.hpp"

#include <cassert>
#include <memory>

#include "services/field_binding.hpp"
#include "services/plain_rows.hpp"

namespace pgw52 {
namespace {

// Filler fields have no column. With fields A, filler, B the list is "A, B", the marks "?, ?" and
// the parameters 1 and 2.
template <class Each>
void for_each_column(const RecordDesc& d, Each each) {
  for (const FieldDesc& f : d.fields)
    if (f.kind != Kind::Filler) each(f);
}

std::string column_list(const RecordDesc& d) {
  std::string s;
  for_each_column(d, [&](const FieldDesc& f) { s += (s.empty() ? "" : ", ") + std::string(f.name); });
  return s;
}

}  // namespace

void bind_values(Statement& st, const std::vector<SqlValue>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (const auto* t = std::get_if<std::string>(&values[i]))
      st.bind_text(int(i + 1), *t);
    else
      st.bind_int(int(i + 1), std::get<Int64>(values[i]));
  }
}

bool select_records(Connection& c, File f, std::string_view tail, const std::vector<SqlValue>& values,
                    const std::function<void(const void* buffer)>& each, std::string& error) {
  const FileInfo& fi = file_info(f);
  assert(fi.desc && "a plain table is read and written through plain_rows");
  const std::string sql =
      "SELECT " + column_list(*fi.desc) + " FROM " + std::string(fi.table) + " " + std::string(tail);
  std::unique_ptr<Statement> st = c.prepare(sql);
  if (!st) {
    error = c.last_error();
    return false;
  }
  bind_values(*st, values);
  // One buffer serves every row, so `each` must copy what it wants to keep.
  std::vector<unsigned char> buffer(fi.desc->size);
  Step r;
  while ((r = st->step()) == Step::Row) {
    clear_record(*fi.desc, buffer.data());
    int column = 0;
    const FieldDesc* unread = nullptr;  // the first number column without a number
    for_each_column(*fi.desc, [&](const FieldDesc& fd) {
      // The read stands before the test of `unread`, so `column` advances for every field even
      // after a failure.
      if (!read_column(*st, column++, fd, buffer.data()) && !unread) unread = &fd;
    });
    if (unread) {
      error = no_number_text(unread->name, fi.table);
      return false;
    }
    each(buffer.data());
  }
  // Rows handed to `each` before the failure are not taken back.
  if (r == Step::Error) {
    error = c.last_error();
    return false;
  }
  return true;
}

bool insert_record(Connection& c, File f, const void* buffer, std::string& error) {
  const FileInfo& fi = file_info(f);
  assert(fi.desc && "a plain table is read and written through plain_rows");
  std::string marks;
  for_each_column(*fi.desc, [&](const FieldDesc&) { marks += marks.empty() ? "?" : ", ?"; });
  std::unique_ptr<Statement> st =
      c.prepare("INSERT INTO " + std::string(fi.table) + " (" + column_list(*fi.desc) + ") VALUES (" + marks + ")");
  bool ok = st != nullptr;
  if (ok) {
    // Parameters count from 1, while result columns count from 0.
    int i = 1;
    for_each_column(*fi.desc, [&](const FieldDesc& fd) { bind_field(*st, i++, fd, buffer); });
    ok = st->step() != Step::Error;
  }
  if (!ok) error = c.last_error();
  return ok;
}

}  // namespace pgw52
