// The cheques issued so far, as posting and the order cycle reach them: the
// caller hands posting the register it writes to, so that posting knows the
// register only by this interface.
#pragma once

#include <string>

#include "data/fields.hpp"

namespace pgw52 {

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

// What the register holds of a cheque that a run is about to print again.
enum class ChequeForPrint {
  Unregistered,   // no row: a cheque numbered before the register kept its cheques
  Issued,         // "emitido", its notice made or none due
  NoticePending,  // "emitido", its notice still to be made
  Void,           // "anulado" or replaced by a reissue: never printed again
  Unreadable,     // the register cannot be read: `error` tells why
};

class IssuedCheques {
 public:
  virtual ~IssuedCheques() = default;
  // Records the cheque of the order being posted, in the order's transaction;
  // false when it cannot be recorded (the data module says why).
  virtual bool issue(const ChequeIssue& issue) = 0;
  // Whether the cheque is recorded already (false also when that cannot be read).
  virtual bool registered(const ChequeKey& key) = 0;
  // The cheque's state, read and locked in the caller's transaction.
  virtual ChequeForPrint for_print(const ChequeKey& key, std::string& error) = 0;
};

}  // namespace pgw52
