// Voiding a registered cheque: its state becomes "anulado" with the reason,
// the user and the time, and its number stays used. A reissue gives the same
// payment (same voucher) the account's next cheque number, taken as the
// posting takes it, in the same transaction: the register, the order's detail
// lines and the voucher's movements change together, and the register links
// the old and the new number. A cancel posts the reversal and frees the order.
//
// A cheque voided without either is not final: a later reissue or cancel
// settles it. A replaced cheque and a cancelled one are final. Every change
// is one transaction whose UPDATE names the state it starts from; losing a
// race to another change is refused as doing the same thing twice.
#pragma once

#include <string>

#include "cheques/cheque_register.hpp"
#include "services/connection.hpp"

namespace pgw52 {

struct VoidRequest {
  ChequeKey cheque;      // texts UTF-8, as given on the command line
  std::string reason;    // MOTIVO
  std::string user;      // ANULADO_POR, and USUARIO of a reissued cheque
  std::string identity;  // who acted as `user`: ANULA_IDENTIDAD, and IDENTIDAD of a reissued cheque
  bool reissue = false;
};

struct VoidResult {
  std::string kind, cns;      // the order the cheque paid
  std::string voucher;        // its voucher number (after a cancel: the reversing voucher)
  Int64 reissued_as = 0;      // the new number of a reissue
  bool already_void = false;  // a cheque voided earlier, now settled
};

enum class VoidStatus { Done, Refused, Fault };

// Voids the cheque (and reissues it when asked) in one transaction; a reissue
// also settles a cheque voided earlier without one. Refused with one line in
// `message`, nothing changed: the cheque is not in the register, is already
// void (and no reissue was asked), was replaced or its payment cancelled, or
// the account's counter gives no number (the posting's text). Fault when the
// database fails (rolled back).
VoidStatus void_cheque(Connection& c, const VoidRequest& request, VoidResult& result, std::string& message);

// Voids the cheque and posts a reversing voucher: each movement of the
// cheque's voucher again on the opposite side, under the next number of its
// sequence; the order (and the individual orders a global order settled)
// become unposted, their voucher and cheque numbers cleared, free to be
// posted again. `result.voucher` is the reversing voucher, kept in the
// register (CBTE_REVERSA). A cheque voided earlier without a reissue can be
// cancelled so. One transaction.
VoidStatus cancel_cheque(Connection& c, const VoidRequest& request, VoidResult& result, std::string& message);

// Whether PRM grants `process` to `user` in `application`.
bool process_granted(Connection& c, const std::string& user, const std::string& application, const std::string& process,
                     std::string& error);

// "01-CENTRO-110-22 1001": how messages name a cheque.
std::string cheque_name(const ChequeKey& key);

}  // namespace pgw52
