// Rows of the application's own tables read and written over a connection as
// plain rows (data/plain_table.hpp), every column in the order of its table's list.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/plain_table.hpp"
#include "services/connection.hpp"
#include "services/record_rows.hpp"

namespace pgw52 {

// The SQL type and default value of a column of an application table.
std::string column_definition(ColumnType type, Backend backend);

// The prepared "SELECT <every column> FROM <table> " + `tail`, its "?" bound
// to `values` in order; null with `error` when the database refuses it.
std::unique_ptr<Statement> select_statement(Connection& c, const PlainTable& t, std::string_view tail,
                                            const std::vector<SqlValue>& values, std::string& error);
// "INSERT INTO <table> (<every column>) VALUES (?, ...)", and that statement prepared.
std::string insert_sql(const PlainTable& t);
std::unique_ptr<Statement> insert_statement(Connection& c, const PlainTable& t, std::string& error);

// One result column into the member of a column of that type: false when an
// Integer column holds no whole number or a Cents column no finite number
// stored as a number (the member is then 0).
bool read_value(const Statement& st, int column, ColumnType type, std::string& value);
bool read_value(const Statement& st, int column, ColumnType type, std::int64_t& value);
void bind_value(Statement& st, int index, ColumnType type, const std::string& value);
void bind_value(Statement& st, int index, ColumnType type, std::int64_t value);

// The cents of a decimal number's text ("1234.56", "-0.5", "1.2345e3",
// "1234.5599999999999"), rounded half away from zero to the cent; false
// when the text is no such number or its cents do not fit.
bool decimal_cents(std::string_view text, std::int64_t& cents);

// Binds every member of `row` to the statement's "?" in the order of its columns.
template <class Row>
void bind_row(Statement& st, const Row& row) {
  int index = 1;
  row.visit([&](const auto& v) {
    bind_value(st, index, Row::table.columns[std::size_t(index - 1)].type, v);
    ++index;
  });
}

// "la columna C de la tabla T no tiene un número", in the user's language.
std::string no_number_text(std::string_view column, std::string_view table);

// Appends every row of "SELECT ... FROM <table> " + `tail` to `rows`. False
// with `error` when the database refuses or a number column holds no number.
template <class Row>
bool select_rows(Connection& c, std::string_view tail, const std::vector<SqlValue>& values, std::vector<Row>& rows,
                 std::string& error) {
  const std::unique_ptr<Statement> st = select_statement(c, Row::table, tail, values, error);
  if (!st) return false;
  Step r;
  while ((r = st->step()) == Step::Row) {
    Row row;
    int column = 0;
    const Column* unread = nullptr;  // the first number column without a number
    row.visit([&](auto& v) {
      const Column& c = Row::table.columns[std::size_t(column)];
      if (!read_value(*st, column, c.type, v) && !unread) unread = &c;
      ++column;
    });
    if (unread) {
      error = no_number_text(unread->name, Row::table.name);
      return false;
    }
    rows.push_back(std::move(row));
  }
  if (r == Step::Error) {
    error = c.last_error();
    return false;
  }
  return true;
}

// Adds `row` as a new row of its table.
template <class Row>
bool insert_row(Connection& c, const Row& row, std::string& error) {
  const std::unique_ptr<Statement> st = insert_statement(c, Row::table, error);
  if (!st) return false;
  bind_row(*st, row);
  if (st->step() != Step::Error) return true;
  error = c.last_error();
  return false;
}

}  // namespace pgw52
