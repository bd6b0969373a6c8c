// The cheque register, table CHQ: one row per cheque number issued, written
// by the posting inside the order's transaction, and the words of its states.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "services/data_module.hpp"

namespace pgw52 {

// ESTADO
inline constexpr std::string_view kChequeIssued = "emitido";
inline constexpr std::string_view kChequeVoid = "anulado";
inline constexpr std::string_view kChequePaid = "cobrado";  // an issued cheque the bank paid
// SALIDA_CHEQUE and SALIDA_AVISO ("" = no notice due)
inline constexpr std::string_view kOutputPending = "pendiente";
inline constexpr std::string_view kCheckPrinted = "impreso";
inline constexpr std::string_view kNoticeInOutbox = "en bandeja";
inline constexpr std::string_view kNoticeSent = "enviado";

// A cheque: its paying bank account and its number. Texts in Windows-1252.
struct ChequeKey {
  std::string bank, branch, account;
  Int64 number = 0;
  bool operator==(const ChequeKey&) const = default;
};

// What the posting knows of the cheque it numbered.
struct ChequeIssue {
  ChequeKey cheque;
  std::string voucher;  // N_CBTE
  Real amount = 0;      // the amount the check carries
  Long date = 0;        // the date printed on the check
};

// Adds the register row of the cheque of the order being posted (the current
// entry of GLO:QGCIG, with CIG, CIGT and PRO as the order cycle fetched them):
// its order, the payee as the check prints it, the run (GLO:CORRIDA, given a
// new id when empty), the user, the time, state "emitido", check output
// "pendiente", and a notice "pendiente" when the run sends notices
// (destination "Email") and the third party has an address, else none.
// False with the data module's error when the row cannot be written.
bool register_issue(DataModule& db, const ChequeIssue& issue);

// Whether the register holds a row for that cheque (false also when it cannot be read).
bool cheque_registered(DataModule& db, const ChequeKey& key);

// What the register holds of a cheque that a run is about to print again.
enum class ChequeForPrint {
  Unregistered,   // no row: a cheque numbered before the register kept its cheques
  Issued,         // "emitido", its notice made or none due
  NoticePending,  // "emitido", its notice still to be made
  Void,           // "anulado" or replaced by a reissue: never printed again
  Unreadable,     // the register cannot be read: `error` tells why
};

// Reads the row of the cheque inside the caller's transaction and keeps it
// locked to the end of that transaction, so that a void of the same cheque
// waits for the print (on SQLite the write transaction holds the whole file).
ChequeForPrint cheque_for_print(DataModule& db, const ChequeKey& key, std::string& error);

// A local time as the register keeps it: "2026-12-15T10:31:07"; now by default.
std::string register_moment(std::time_t when = std::time(nullptr));

}  // namespace pgw52
