#include "services/plain_rows.hpp"

namespace pgw52 {

std::string column_definition(ColumnType type, Backend backend) {
  const bool pg = backend == Backend::PostgreSQL;
  switch (type) {
    case ColumnType::Text:
      // Texts compare and sort by their bytes on both databases, whatever the
      // server's language: rows arrive in the same order everywhere.
      return pg ? "TEXT COLLATE \"C\" NOT NULL DEFAULT ''" : "TEXT NOT NULL DEFAULT ''";
    case ColumnType::Integer: return pg ? "BIGINT NOT NULL DEFAULT 0" : "INTEGER NOT NULL DEFAULT 0";
  }
  return {};
}

std::unique_ptr<Statement> select_statement(Connection& c, const PlainTable& t, std::string_view tail,
                                            const std::vector<SqlValue>& values, std::string& error) {
  std::unique_ptr<Statement> st =
      c.prepare("SELECT " + column_list(t) + " FROM " + std::string(t.name) + " " + std::string(tail));
  if (!st) {
    error = c.last_error();
    return nullptr;
  }
  bind_values(*st, values);
  return st;
}

std::unique_ptr<Statement> insert_statement(Connection& c, const PlainTable& t, std::string& error) {
  std::string marks;
  for (std::size_t i = 0; i < t.columns.size(); ++i) marks += i ? ", ?" : "?";
  std::unique_ptr<Statement> st =
      c.prepare("INSERT INTO " + std::string(t.name) + " (" + column_list(t) + ") VALUES (" + marks + ")");
  if (!st) error = c.last_error();
  return st;
}

bool read_value(const Statement& st, int column, std::string& value) {
  if (st.column_null(column))
    value.clear();
  else
    value = st.column_text(column);
  return true;
}

bool read_value(const Statement& st, int column, std::int64_t& value) {
  const bool number = !st.column_null(column) && st.column_is_number(column);
  value = number ? st.column_int(column) : 0;
  return number;
}

void bind_value(Statement& st, int index, const std::string& value) { st.bind_text(index, value); }
void bind_value(Statement& st, int index, std::int64_t value) { st.bind_int(index, value); }

}  // namespace pgw52
