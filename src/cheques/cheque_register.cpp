#include "cheques/cheque_register.hpp"

#include <ctime>

#include "data/cp1252.hpp"
#include "orders/payee.hpp"
#include "data/run_id.hpp"

namespace pgw52 {

std::string register_moment(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

bool register_issue(DataModule& db, const ChequeIssue& issue, const Destination& destination) {
  if (db.GLO.CORRIDA.empty()) db.GLO.CORRIDA = new_run_id();
  db.clear(File::CHQ);
  CHQ_Record& r = db.CHQ;
  r.BANCO = issue.cheque.bank;
  r.SUCURSAL = issue.cheque.branch;
  r.CTA_BCO = issue.cheque.account;
  r.N_CHEQUE = issue.cheque.number;
  r.N_CBTE = issue.voucher;
  r.TIPO = db.GLO.QGCIG_ENTRY.TIPO.clipped();
  r.CNS = db.GLO.individual() ? db.CIG.CNSCIG.clipped() : db.CIGT.CNSCIGT.clipped();
  r.BENEFICIARIO = printed_payee(payee_name(db));
  r.VALOR = issue.amount;
  r.FECHA = issue.date;
  r.CORRIDA = db.GLO.CORRIDA;
  r.USUARIO = db.KVT.USUARIO.clipped();
  r.IDENTIDAD = to_cp1252(db.identity());
  r.MOMENTO = register_moment();
  r.ESTADO = kChequeIssued;
  r.SALIDA_CHEQUE = kOutputPending;
  // The run makes a notice for every order it prints; one without an address cannot be made.
  if (destination.sends_notices() && !db.PRO.EMAIL.blank()) r.SALIDA_AVISO = kOutputPending;
  db.append(File::CHQ);
  return db.error_code() == kNoError;
}

bool cheque_registered(DataModule& db, const ChequeKey& key) {
  Statement* st = db.cached("SELECT 1 FROM CHQ WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ? AND N_CHEQUE = ?");
  if (!st) return false;
  st->bind_text(1, to_utf8(key.bank));
  st->bind_text(2, to_utf8(key.branch));
  st->bind_text(3, to_utf8(key.account));
  st->bind_int(4, key.number);
  const bool found = st->step() == Step::Row;
  st->reset();
  return found;
}

ChequeForPrint cheque_for_print(DataModule& db, const ChequeKey& key, std::string& error) {
  const bool server = db.connection().backend() == Backend::PostgreSQL;
  Statement* st = db.cached(std::string("SELECT ESTADO, SALIDA_AVISO FROM CHQ WHERE BANCO = ? AND SUCURSAL = ? AND "
                                        "CTA_BCO = ? AND N_CHEQUE = ?") +
                            (server ? " FOR UPDATE" : ""));
  if (!st) {
    error = db.connection().last_error();
    return ChequeForPrint::Unreadable;
  }
  st->bind_text(1, to_utf8(key.bank));
  st->bind_text(2, to_utf8(key.branch));
  st->bind_text(3, to_utf8(key.account));
  st->bind_int(4, key.number);
  ChequeForPrint state = ChequeForPrint::Unregistered;
  const Step r = st->step();
  if (r == Step::Row) {
    if (st->column_view(0) != kChequeIssued)
      state = ChequeForPrint::Void;
    else
      state = st->column_view(1) == kOutputPending ? ChequeForPrint::NoticePending : ChequeForPrint::Issued;
  } else if (r == Step::Error) {
    error = db.connection().last_error();
    state = ChequeForPrint::Unreadable;
  }
  st->reset();
  return state;
}

}  // namespace pgw52
