// Posting of one payment order to the ledger, inside the order's transaction.
//
// The order is the current entry of GLO:QGCIG, read from the CIG record (kind
// "N") or the CIGT record as the order cycle fetched it. Posting
//  - marks the order posted (an order already posted is refused: nothing is paid twice);
//    a global order also marks the individual orders whose lines it pays (QCIG),
//    and is refused when one of them is already posted;
//  - takes the voucher number from its sequence in table SECUENCIA: one sequence
//    "EGRESO", or, when DTO:EGRESO_BCO is not 0, one per paying bank account;
//    DTO:GEN_EGRESO 2 prefixes the number with the year of the payment ("2024-17"),
//    any other value gives the plain number;
//  - takes the cheque number from the paying bank account (BCT:CHEQUE + 1);
//    both counters are whole numbers of 64 bits; one that is not a whole number of
//    at least 0, or whose next number does not fit the 16 characters where it is
//    printed and stored (year prefix included), refuses the order;
//  - writes a balanced voucher to MCH: debits to the payable account of each
//    invoice paid (FCT:CUENTA), one per detail line carrying the invoice's third
//    party when DTO:DETALLE is not 0, else one per account with the order's third
//    party; one credit to the ledger account of the paying bank account (BCT:CUENTA);
//  - registers the cheque in the cheque register (CHQ, one row per number; a
//    number already registered refuses the order);
//  - records the voucher number on the order and the cheque number on its detail lines.
// Every change lies in the order's transaction, so a rollback gives the numbers back.
// A refusal appends one line to the run error log and returns non-zero.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/working.hpp"
#include "services/issued_cheques.hpp"
#include "services/data_module.hpp"

namespace pgw52 {

inline constexpr Byte kPosted = 0;
inline constexpr Byte kAlreadyPosted = 1;
inline constexpr Byte kNoBankAccount = 2;
inline constexpr Byte kAmountMismatch = 3;
inline constexpr Byte kNoPayableAccount = 4;
inline constexpr Byte kPostingFault = 5;
inline constexpr Byte kNumberingRefused = 6;
// The order, or its detail rows, as read ahead before the order's transaction
// are no longer what the database holds: nothing was posted and nothing
// logged; the order cycle reads the order again inside a new transaction.
inline constexpr Byte kReadAheadStale = 7;

// The largest cheque number: the 16 characters where it is printed and stored.
inline constexpr Int64 kLargestChequeNumber = 9'999'999'999'999'999;

// Where the numbering gets its statements: the data module's cache in a run,
// statements prepared for the purpose elsewhere. May throw; never null.
using StatementFor = std::function<Statement&(const std::string& sql_utf8)>;

struct ChequeNumbering {
  enum Outcome { Taken, Refused, NoAccount, Failed } outcome = Failed;
  Int64 number = 0;     // Taken
  std::string refusal;  // Refused: the text the posting logs, Windows-1252
};

// Takes the next cheque number of a paying bank account (texts Windows-1252)
// for the order `cns`, inside the caller's transaction: BCT.CHEQUE + 1, where
// CHEQUE is a whole number of at least 0 whose next number fits the 16
// characters of a cheque number. Otherwise the counter stays as stored and the
// refusal says why. Failed: a statement failed (the connection says why).
// Posting and the reissue of a void cheque both number by it.
ChequeNumbering take_cheque_number(const StatementFor& statement, std::string_view cns, const std::string& bank,
                                   const std::string& branch, const std::string& account);

// The refusal of a cheque number the register already holds (Windows-1252).
std::string cheque_registered_refusal(std::string_view cns, const ChequeKey& key);

// `cheques` is the register the posting records the cheque in.
Byte CONT_CIG(DataModule& db, IssuedCheques& cheques, std::vector<QCIG_Record>& QCIG, std::vector<QMCH_Record>& QMCH,
              DTO_Record& DTO);

}  // namespace pgw52
