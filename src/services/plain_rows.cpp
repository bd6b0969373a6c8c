#include "services/plain_rows.hpp"

#include <cstdint>

#include "platform/messages.hpp"

namespace pgw52 {

std::string column_definition(ColumnType type, Backend backend) {
  const bool pg = backend == Backend::PostgreSQL;
  switch (type) {
    case ColumnType::Text:
      // Texts compare and sort by their bytes on both databases, whatever the
      // server's language: rows arrive in the same order everywhere.
      return pg ? "TEXT COLLATE \"C\" NOT NULL DEFAULT ''" : "TEXT NOT NULL DEFAULT ''";
    case ColumnType::Integer: return pg ? "BIGINT NOT NULL DEFAULT 0" : "INTEGER NOT NULL DEFAULT 0";
    case ColumnType::Cents: return pg ? "DOUBLE PRECISION NOT NULL DEFAULT 0" : "REAL NOT NULL DEFAULT 0";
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

std::string insert_sql(const PlainTable& t) {
  std::string marks;
  for (std::size_t i = 0; i < t.columns.size(); ++i) marks += i ? ", ?" : "?";
  return "INSERT INTO " + std::string(t.name) + " (" + column_list(t) + ") VALUES (" + marks + ")";
}

std::unique_ptr<Statement> insert_statement(Connection& c, const PlainTable& t, std::string& error) {
  std::unique_ptr<Statement> st = c.prepare(insert_sql(t));
  if (!st) error = c.last_error();
  return st;
}

bool read_value(const Statement& st, int column, ColumnType, std::string& value) {
  if (st.column_null(column))
    value.clear();
  else
    value = st.column_text(column);
  return true;
}

bool read_value(const Statement& st, int column, ColumnType type, std::int64_t& value) {
  value = 0;
  if (st.column_null(column) || !st.column_is_number(column)) return false;
  if (type != ColumnType::Cents) {
    value = st.column_int(column);
    return true;
  }
  // The number's decimal text, never its double: the cents come out as the
  // amount was written, whatever the database's float gives back.
  if (decimal_cents(st.column_text(column), value)) return true;
  value = 0;
  return false;
}

void bind_value(Statement& st, int index, ColumnType, const std::string& value) { st.bind_text(index, value); }

void bind_value(Statement& st, int index, ColumnType type, std::int64_t value) {
  if (type == ColumnType::Cents)
    // Two exact numbers divided give the double nearest the amount, the one
    // the column's decimal text reads back as these cents.
    st.bind_real(index, double(value) / 100.0);
  else
    st.bind_int(index, value);
}

std::string no_number_text(std::string_view column, std::string_view table) {
  return trf("la columna {} de la tabla {} no tiene un número", column, table);
}

bool decimal_cents(std::string_view text, std::int64_t& cents) {
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::string digits;  // every digit of the mantissa, without the point
  long point = -1;     // the digits before the point
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch >= '0' && ch <= '9')
      digits += ch;
    else if (ch == '.' && point < 0)
      point = long(digits.size());
    else
      break;
  }
  if (digits.empty()) return false;
  if (point < 0) point = long(digits.size());
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool down = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      if ((exponent = exponent * 10 + (text[i] - '0')) > 10000) return false;
    if (down) exponent = -exponent;
  }
  if (i != text.size()) return false;
  // The digits that make whole cents, then the first one left over.
  const long whole = point + exponent + 2;
  std::uint64_t n = 0;
  constexpr std::uint64_t kMost = std::uint64_t(INT64_MAX);
  for (long k = 0; k < whole; ++k) {
    const int d = k < long(digits.size()) ? digits[std::size_t(k)] - '0' : 0;
    if (n > (kMost - std::uint64_t(d)) / 10) return false;
    n = n * 10 + std::uint64_t(d);
  }
  if (whole >= 0 && whole < long(digits.size()) && digits[std::size_t(whole)] >= '5') {
    if (n == kMost) return false;
    ++n;
  }
  cents = negative ? -std::int64_t(n) : std::int64_t(n);
  return true;
}

}  // namespace pgw52
