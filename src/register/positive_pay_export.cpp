#include "register/positive_pay_export.hpp"

#include "register/cheque_register.hpp"
#include "register/register_query.hpp"
#include "services/record_rows.hpp"

namespace pgw52 {
namespace {

constexpr int kWaitMs = 10000;

}  // namespace

bool positive_pay_rows(Connection& c, const PositivePayRequest& request, std::vector<CHQ_Record>& rows,
                       std::string& error) {
  RegisterQuery q;
  q.bank = request.account.bank;
  q.branch = request.account.branch;
  q.account = request.account.account;
  q.from = request.from;
  q.to = request.to;
  q.or_void_date = true;
  q.not_exported = request.only_new;
  return read_register(c, q, rows, error);
}

bool remember_export(Connection& c, const std::vector<CHQ_Record>& rows, const std::string& export_id,
                     std::string& error) {
  if (rows.empty()) return true;
  if (!c.begin(kWaitMs)) {
    error = c.last_error();
    return false;
  }
  const std::string moment = register_moment();
  for (const CHQ_Record& r : rows) {
    CHQEXP_Record e;
    clear_record(CHQEXP_Desc, &e);
    e.BANCO = r.BANCO.view();
    e.SUCURSAL = r.SUCURSAL.view();
    e.CTA_BCO = r.CTA_BCO.view();
    e.N_CHEQUE = r.N_CHEQUE.get();
    // The bank knows a paid cheque as issued.
    e.ESTADO = same_text(r.ESTADO.view(), kChequePaid) ? kChequeIssued : r.ESTADO.view();
    e.EXPORTACION = export_id;
    e.MOMENTO = moment;
    if (!insert_record(c, File::CHQEXP, &e, error)) {
      c.rollback();
      return false;
    }
  }
  if (!c.commit()) {
    error = c.last_error();
    c.rollback();
    return false;
  }
  return true;
}

}  // namespace pgw52
