// Rows of a file's table read into and written from record buffers over a
// connection, column by column through the record's dictionary: for the
// commands that work on the database without a run's data module.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/catalogue.hpp"
#include "services/connection.hpp"

namespace pgw52 {

using SqlValue = std::variant<std::string, Int64>;  // a text is UTF-8

// Binds `values` to the statement's "?" in order.
void bind_values(Statement& st, const std::vector<SqlValue>& values);

// Runs "SELECT <every column of the record> FROM <table> " + `tail` (its
// conditions and order, "?" bound to `values` in order) and hands every row,
// in a cleared buffer of the record, to `each`. False with `error` when the
// database refuses or a number column holds no number.
bool select_records(Connection& c, File f, std::string_view tail, const std::vector<SqlValue>& values,
                    const std::function<void(const void* buffer)>& each, std::string& error);

template <class Record>
bool select_records(Connection& c, File f, std::string_view tail, const std::vector<SqlValue>& values,
                    std::vector<Record>& rows, std::string& error) {
  return select_records(
      c, f, tail, values, [&](const void* b) { rows.push_back(*static_cast<const Record*>(b)); }, error);
}

// Adds the record in `buffer` as a new row of the file's table.
bool insert_record(Connection& c, File f, const void* buffer, std::string& error);

}  // namespace pgw52
