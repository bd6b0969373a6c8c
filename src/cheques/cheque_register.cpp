/*
 * Writes and looks up rows of table CHQ, found by bank, branch, account and cheque number. Issuing
 * gathers one row from the cheque itself and from the order's current records in the shared data
 * module, so those records must still be the order's own when it runs. The lookups bind the same
 * four key parts as UTF-8 to cached statements.
 */
#include "cheques/cheque_register.hpp"

#include <cmath>
#include <ctime>

#include "data/cp1252.hpp"
#include "data/register_tables.hpp"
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
  // An id already present is kept, so the cheques of one run share it and their prints can be
  // grouped by it later.
  if (db.GLO.CORRIDA.empty()) db.GLO.CORRIDA = new_run_id();
  // The register row meets the order's Windows-1252 records here: its texts
  // go in as UTF-8, its amount in cents.
  CHQ_Row r;
  r.BANCO = field_utf8(issue.cheque.bank);
  r.SUCURSAL = field_utf8(issue.cheque.branch);
  r.CTA_BCO = field_utf8(issue.cheque.account);
  r.N_CHEQUE = issue.cheque.number;
  r.N_CBTE = field_utf8(issue.voucher);
  r.TIPO = field_utf8(db.GLO.QGCIG_ENTRY.TIPO.view());
  r.CNS = field_utf8(db.GLO.individual() ? db.CIG.CNSCIG.view() : db.CIGT.CNSCIGT.view());
  r.BENEFICIARIO = field_utf8(printed_payee(payee_name(db)));
  // Rounding matters: 0.29 * 100.0 comes out just below 29 in binary, and cutting it off would
  // store 28 cents.
  r.VALOR = std::llround(issue.amount * 100.0);
  r.FECHA = iso_date(issue.date);
  r.CORRIDA = field_utf8(db.GLO.CORRIDA);
  r.USUARIO = field_utf8(db.KVT.USUARIO.view());
  r.IDENTIDAD = db.identity();
  r.MOMENTO = register_moment();
  r.ESTADO = kChequeIssued;
  r.SALIDA_CHEQUE = kOutputPending;
  // The run makes a notice for every order it prints; one without an address cannot be made.
  if (destination.sends_notices() && !db.PRO.EMAIL.blank()) r.SALIDA_AVISO = kOutputPending;
  db.append_row(File::CHQ, r);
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
  // The cached statement serves later calls too, so it is reset whether or not a row was found.
  st->reset();
  return found;
}

ChequeForPrint cheque_for_print(DataModule& db, const ChequeKey& key, std::string& error) {
  const bool server = db.connection().backend() == Backend::PostgreSQL;
  // SQLite has no FOR UPDATE clause, so only PostgreSQL gets the row lock in the text of the
  // query.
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
    // Every state but "emitido" comes out as Void, "cobrado" included; the notice column counts
    // only for an issued cheque.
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
