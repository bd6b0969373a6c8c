// Which rows of the cheque register a listing or an export takes, read in
// the order of their paying account and cheque number.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/fields.hpp"
#include "data/register_tables.hpp"
#include "services/connection.hpp"
#include "services/record_rows.hpp"

namespace pgw52 {

// The conditions of a query, "WHERE a AND b", with their values in order.
struct SqlFilter {
  std::string where;
  std::vector<SqlValue> values;
  void require(const std::string& condition, SqlValue value);
  // The paying account, each part that is given.
  void account(const std::optional<std::string>& bank, const std::optional<std::string>& branch,
               const std::optional<std::string>& account);
};

struct RegisterQuery {
  // The paying account, each part alone or together (UTF-8); none = every account.
  std::optional<std::string> bank, branch, account;
  // Dates, inclusive, as day numbers; 0 = open. By payment date (the date the
  // check prints), or with `or_void_date` also a void that falls inside.
  Long from = 0, to = 0;
  bool or_void_date = false;
  std::optional<std::string> state;  // "emitido" or "anulado"
  // Only the cheques whose present state no export with --new held yet.
  bool not_exported = false;
};

// The rows, by bank, branch, account and cheque number. False with `error`
// when the register cannot be read.
bool read_register(Connection& c, const RegisterQuery& q, std::vector<CHQ_Row>& rows, std::string& error);

}  // namespace pgw52
