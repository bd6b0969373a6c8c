// The cheque register, table CHQ: one row per cheque number issued, written
// by the posting inside the order's transaction, and the words of its states.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "data/destination.hpp"
#include "services/data_module.hpp"
#include "services/issued_cheques.hpp"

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

// Adds the register row of the cheque of the order being posted (the current
// entry of GLO:QGCIG, with CIG, CIGT and PRO as the order cycle fetched them):
// its order, the payee as the check prints it, the run (GLO:CORRIDA, given a
// new id when empty), the user, the time, state "emitido", check output
// "pendiente", and a notice "pendiente" when the run's destination sends
// notices and the third party has an address, else none.
// False with the data module's error when the row cannot be written.
bool register_issue(DataModule& db, const ChequeIssue& issue, const Destination& destination);

// Whether the register holds a row for that cheque (false also when it cannot be read).
bool cheque_registered(DataModule& db, const ChequeKey& key);

// Reads the row of the cheque inside the caller's transaction and keeps it
// locked to the end of that transaction, so that a void of the same cheque
// waits for the print (on SQLite the write transaction holds the whole file).
ChequeForPrint cheque_for_print(DataModule& db, const ChequeKey& key, std::string& error);

// The register of the run's data module, handed to posting and the order
// cycle; `destination` is the run's, read when a cheque is recorded.
class ChequeRegister final : public IssuedCheques {
 public:
  ChequeRegister(DataModule& db, const Destination& destination) : db_(db), destination_(destination) {}
  bool issue(const ChequeIssue& issue) override { return register_issue(db_, issue, destination_); }
  bool registered(const ChequeKey& key) override { return cheque_registered(db_, key); }
  ChequeForPrint for_print(const ChequeKey& key, std::string& error) override {
    return cheque_for_print(db_, key, error);
  }

 private:
  DataModule& db_;
  const Destination& destination_;
};

// A local time as the register keeps it: "2026-12-15T10:31:07"; now by default.
std::string register_moment(std::time_t when = std::time(nullptr));

}  // namespace pgw52
