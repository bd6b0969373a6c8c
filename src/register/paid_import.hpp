// Importing the bank's paid items of one paying account into the cheque
// register, the whole file in one transaction. Each item is matched with the
// register row of its number: an issued cheque of the same amount, paid on or
// after the date it carries, becomes "cobrado" with its paid date and amount;
// any other item is kept as an exception of its kind. An item the register
// already holds (the same number, date and amount) changes nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cheques/cheque_register.hpp"
#include "register/paid_items.hpp"
#include "services/connection.hpp"

namespace pgw52 {

// The kinds of exception.
inline constexpr std::string_view kNotIssued = "no emitido";
inline constexpr std::string_view kPaidVoid = "anulado";
inline constexpr std::string_view kOtherAmount = "valor distinto";
inline constexpr std::string_view kPaidBeforeIssue = "cobrado antes de emitido";
inline constexpr std::string_view kPaidTwice = "cobrado dos veces";

enum class PaidOutcome { Paid, AlreadyRecorded, Exception };
std::string_view paid_outcome_name(PaidOutcome o);  // "cobrado", "ya registrado", "excepcion"

struct PaidResult {
  PaidItem item;
  PaidOutcome outcome = PaidOutcome::Paid;
  std::string exception;   // its kind; also that of an exception already recorded
  Int64 issued_cents = 0;  // of the register row, 0 when there is none
};

struct PaidImportRequest {
  std::string bank, branch, account;  // UTF-8
  std::string user;
  std::string identity;  // who acted as `user`
  std::string file;      // its name as the exceptions keep it
};

// Imports `items` in one transaction. False with `error` (nothing changed)
// when the database fails; `results` then are of no use.
bool import_paid_items(Connection& c, const PaidImportRequest& request, const std::vector<PaidItem>& items,
                       std::vector<PaidResult>& results, std::string& error);

// How an exception of the import is told: "FILE:LINE: cheque ... pagado el
// DATE por AMOUNT: KIND", with the issued amount of a "valor distinto".
std::string paid_exception_line(const PaidImportRequest& request, const PaidResult& result);

// The closing line of an import: "pagados importados: N cobrados, M ya registrados, K excepciones".
std::string paid_import_summary(const std::vector<PaidResult>& results);

// Why a cheque in this state can be neither voided nor cancelled: "el cheque
// ... ya fue cobrado" for a paid one, else "".
std::string paid_refusal(const ChequeKey& key, std::string_view state);

}  // namespace pgw52
