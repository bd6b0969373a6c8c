/*
 * Reads CHQ to find which orders may have their output made again. One query lists all orders
 * still waiting, another checks orders the caller names, and a count tells how many checks wait.
 * None of them changes the register.
 */
#include "register/reprint_selection.hpp"

#include "platform/messages.hpp"
#include "cheques/cheque_register.hpp"

namespace pgw52 {

// An order with several waiting cheques is listed once. On an error `orders` may already hold some
// entries, so use it only when the result is true.
bool pending_outputs(Connection& c, bool notices, std::vector<std::string>& orders, std::string& error) {
  orders.clear();
  auto st = c.prepare(
      "SELECT DISTINCT TIPO, CNS FROM CHQ WHERE ESTADO = ? AND (SALIDA_CHEQUE = ? OR (? = 1 AND SALIDA_AVISO = ?))"
      " ORDER BY TIPO, CNS");
  if (!st) {
    error = c.last_error();
    return false;
  }
  st->bind_text(1, kChequeIssued);
  st->bind_text(2, kOutputPending);
  // Switches the notice condition on or off inside the one statement, so the placeholders stay the
  // same four either way.
  st->bind_int(3, notices ? 1 : 0);
  st->bind_text(4, kOutputPending);
  Step r;
  while ((r = st->step()) == Step::Row) orders.push_back(st->column_text(0) + ":" + st->column_text(1));
  if (r == Step::Error) error = c.last_error();
  return r == Step::Done;
}

// Stops at the first order that fails, leaving the earlier ones in `orders`; the list is complete
// only with Ready.
ReprintCheck orders_to_reprint(Connection& c, const std::vector<std::string>& given, std::vector<std::string>& orders,
                               std::string& message) {
  orders.clear();
  // The kind only separates 'N' from all others: any other given kind matches every TIPO but 'N'.
  // Highest numbers come first, so the cheque named in a refusal is the order's latest.
  auto st =
      c.prepare("SELECT ESTADO, N_CHEQUE FROM CHQ WHERE CNS = ? AND (TIPO = 'N') = (? = 'N') ORDER BY N_CHEQUE DESC");
  if (!st) {
    message = c.last_error();
    return ReprintCheck::Fault;
  }
  for (const std::string& order : given) {
    const auto colon = order.find(':');
    // Without a colon, npos + 1 wraps to 0 and both parts are the whole text.
    const std::string kind = order.substr(0, colon), cns = order.substr(colon + 1);
    st->bind_text(1, cns);
    st->bind_text(2, kind);
    bool issued = false;
    std::string void_number, void_state;
    Step r;
    while ((r = st->step()) == Step::Row) {
      if (st->column_text(0) == kChequeIssued) {
        // One issued cheque is enough, even beside void ones: with 105 void and 104 issued the
        // order is accepted.
        issued = true;
      } else if (void_number.empty()) {
        void_number = st->column_text(1);
        void_state = st->column_text(0);
      }
    }
    st->reset();
    if (r == Step::Error) {
      message = c.last_error();
      return ReprintCheck::Fault;
    }
    if (!issued && void_state == kChequePaid) {
      message = trf("el cheque {} de la orden {} ya fue cobrado y no se imprime de nuevo", void_number, order);
      return ReprintCheck::Refused;
    }
    if (!issued) {
      message = void_number.empty()
                    ? trf("la orden {} no tiene cheque en el registro de cheques", order)
                    : trf("el cheque {} de la orden {} esta anulado y no se imprime de nuevo", void_number, order);
      return ReprintCheck::Refused;
    }
    orders.push_back(order);
  }
  return ReprintCheck::Ready;
}

long long checks_pending(Connection& c) {
  auto st = c.prepare("SELECT COUNT(*) FROM CHQ WHERE ESTADO = ? AND SALIDA_CHEQUE = ?");
  if (!st) return -1;
  st->bind_text(1, kChequeIssued);
  st->bind_text(2, kOutputPending);
  // COUNT gives a row even when nothing waits, so -1 here means a failed read, not zero.
  return st->step() == Step::Row ? st->column_int(0) : -1;
}

}  // namespace pgw52
