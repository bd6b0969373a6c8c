// Which cheques a positive-pay export holds, and the memory of the exports
// made with --new (table CHQEXP): such an export holds only the cheques whose
// present state no earlier one held, so that every issue and every void
// reaches the bank once. Exports by date are not remembered.
#pragma once

#include <string>
#include <vector>

#include "register/positive_pay.hpp"
#include "services/connection.hpp"

namespace pgw52 {

struct PositivePayRequest {
  PayAccount account;
  Long from = 0, to = 0;  // issued or voided within, inclusive; 0 = open
  bool only_new = false;
};

// The cheques of the account the export holds, in cheque-number order, each
// with its present state. False with `error` when the register cannot be read.
bool positive_pay_rows(Connection& c, const PositivePayRequest& request, std::vector<CHQ_Record>& rows,
                       std::string& error);

// Remembers, in one transaction, that the export `export_id` held these
// cheques in their present states, and the identity that made it. False with `error` (nothing remembered)
// when it cannot, among others when another export held one of them meanwhile.
bool remember_export(Connection& c, const std::vector<CHQ_Record>& rows, const std::string& export_id,
                     std::string& error);

}  // namespace pgw52
