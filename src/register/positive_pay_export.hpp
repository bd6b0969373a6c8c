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
bool positive_pay_rows(Connection& c, const PositivePayRequest& request, std::vector<CHQ_Row>& rows,
                       std::string& error);

enum class ExportStart {
  Started,    // the account is there; for --new the export's transaction is open and holds the account
  NoAccount,  // the account is not in the bank accounts (BCT); nothing is open
  Busy,       // another --new export of the account held it for the whole wait; nothing is open
  Fault,      // the database failed; `error` says why, nothing is open
};

// Starts an export of the account. With `only_new` it opens the transaction
// in which the export reads its cheques and remembers them: exports with
// --new of one account follow one another, a second one waiting at most the
// one-second wait for the first.
ExportStart start_export(Connection& c, const PayAccount& account, bool only_new, std::string& error);

// Inside the transaction of start_export: notes that the export `export_id`
// held these cheques in their present states. Nothing is remembered until the
// transaction commits. False with `error` when the rows cannot be written.
bool note_export(Connection& c, const std::vector<CHQ_Row>& rows, const std::string& export_id, std::string& error);

}  // namespace pgw52
