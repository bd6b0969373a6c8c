#include "register/cheque_void.hpp"

#include "register/paid_import.hpp"
#include "run/run_outcome.hpp"

namespace pgw52 {
namespace {

constexpr int kWaitMs = 10000;

struct Rollback {
  Connection& c;
  bool done = false;
  ~Rollback() {
    if (!done && c.in_transaction()) c.rollback();
  }
};

void bind_key(Statement& st, int from, const ChequeKey& k) {
  st.bind_text(from, k.bank);
  st.bind_text(from + 1, k.branch);
  st.bind_text(from + 2, k.account);
  st.bind_int(from + 3, k.number);
}

constexpr const char* kKey = " WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ? AND N_CHEQUE = ?";

// Runs a statement that must change exactly one row.
bool change_one(Statement& st) {
  const Step r = st.step();
  return r == Step::Done && st.changes() == 1;
}

VoidStatus fault(Connection& c, std::string& message, const std::string& what) {
  message = what + ": " + c.last_error();
  return VoidStatus::Fault;
}

}  // namespace

std::string cheque_name(const ChequeKey& key) {
  return key.bank + "-" + key.branch + "-" + key.account + " " + std::to_string(key.number);
}

bool process_granted(Connection& c, const std::string& user, const std::string& application, const std::string& process,
                     std::string& error) {
  auto st = c.prepare("SELECT 1 FROM PRM WHERE USUARIO = ? AND APLICACION = ? AND PROCESO = ?");
  if (!st) {
    error = c.last_error();
    return false;
  }
  st->bind_text(1, user);
  st->bind_text(2, application);
  st->bind_text(3, process);
  const Step r = st->step();
  if (r == Step::Error) error = c.last_error();
  return r == Step::Row && !user.empty();
}

namespace {

// Reads the cheque and marks it void, inside the caller's transaction.
VoidStatus mark_void(Connection& c, const VoidRequest& request, VoidResult& result, std::string& message) {
  const ChequeKey& k = request.cheque;
  auto read = c.prepare(std::string("SELECT ESTADO, TIPO, CNS, N_CBTE FROM CHQ") + kKey);
  if (!read) return fault(c, message, "no se puede leer el registro de cheques");
  bind_key(*read, 1, k);
  const Step r = read->step();
  if (r == Step::Error) return fault(c, message, "no se puede leer el registro de cheques");
  if (r != Step::Row) {
    message = "el cheque " + cheque_name(k) + " no esta en el registro de cheques";
    return VoidStatus::Refused;
  }
  if (read->column_text(0) == kChequeVoid) {
    message = "el cheque " + cheque_name(k) + " ya esta anulado";
    return VoidStatus::Refused;
  }
  if (message = paid_refusal(k, read->column_text(0)); !message.empty()) return VoidStatus::Refused;
  result.kind = read->column_text(1);
  result.cns = read->column_text(2);
  result.voucher = read->column_text(3);
  read.reset();

  auto mark = c.prepare(std::string("UPDATE CHQ SET ESTADO = ?, MOTIVO = ?, ANULADO_POR = ?, MOMENTO_ANULA = ?") +
                        kKey + " AND ESTADO = ?");
  if (!mark) return fault(c, message, "no se pudo anular el cheque");
  mark->bind_text(1, kChequeVoid);
  mark->bind_text(2, request.reason);
  mark->bind_text(3, request.user);
  mark->bind_text(4, register_moment());
  bind_key(*mark, 5, k);
  mark->bind_text(9, kChequeIssued);
  if (!change_one(*mark)) return fault(c, message, "no se pudo anular el cheque");
  return VoidStatus::Done;
}

bool exec(Connection& c, const std::string& sql, std::initializer_list<std::string> texts) {
  auto st = c.prepare(sql);
  if (!st) return false;
  int i = 0;
  for (const std::string& t : texts) st->bind_text(++i, t);
  return st->step() == Step::Done;
}

}  // namespace

VoidStatus void_cheque(Connection& c, const VoidRequest& request, VoidResult& result, std::string& message) {
  const ChequeKey& k = request.cheque;
  if (!c.begin(kWaitMs)) return fault(c, message, "no se pudo abrir la transaccion");
  Rollback guard{c};

  if (const VoidStatus v = mark_void(c, request, result, message); v != VoidStatus::Done) return v;
  const std::string moment = register_moment();

  if (request.reissue) {
    auto next = c.prepare(
        "UPDATE BCT SET CHEQUE = CHEQUE + 1 WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ? RETURNING CHEQUE");
    if (!next) return fault(c, message, "no se pudo numerar el cheque nuevo");
    next->bind_text(1, k.bank);
    next->bind_text(2, k.branch);
    next->bind_text(3, k.account);
    if (next->step() != Step::Row) {
      if (!c.last_error().empty()) return fault(c, message, "no se pudo numerar el cheque nuevo");
      message = "la cuenta bancaria " + k.bank + "-" + k.branch + "-" + k.account + " no existe";
      return VoidStatus::Refused;
    }
    result.reissued_as = next->column_int(0);
    next.reset();

    // The new cheque pays what the old one paid; it waits to be printed.
    auto copy = c.prepare(
        "INSERT INTO CHQ (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, N_CBTE, TIPO, CNS, BENEFICIARIO, VALOR, FECHA, CORRIDA,"
        " USUARIO, MOMENTO, ESTADO, SALIDA_CHEQUE, SALIDA_AVISO, AVISO, CHEQUE_ANTERIOR, CHEQUE_NUEVO, IMPRESIONES,"
        " MOTIVO, ANULADO_POR, MOMENTO_ANULA)"
        " SELECT BANCO, SUCURSAL, CTA_BCO, ?, N_CBTE, TIPO, CNS, BENEFICIARIO, VALOR, FECHA, ?, ?, ?, ?, ?, '', '',"
        " N_CHEQUE, 0, 0, '', '', '' FROM CHQ" +
        std::string(kKey));
    if (!copy) return fault(c, message, "no se pudo registrar el cheque nuevo");
    copy->bind_int(1, result.reissued_as);
    copy->bind_text(2, new_run_id());
    copy->bind_text(3, request.user);
    copy->bind_text(4, moment);
    copy->bind_text(5, kChequeIssued);
    copy->bind_text(6, kOutputPending);
    bind_key(*copy, 7, k);
    if (!change_one(*copy))
      return fault(c, message, "no se pudo registrar el cheque nuevo " + std::to_string(result.reissued_as));
    auto link = c.prepare(std::string("UPDATE CHQ SET CHEQUE_NUEVO = ?") + kKey);
    if (!link) return fault(c, message, "no se pudo enlazar el cheque nuevo");
    link->bind_int(1, result.reissued_as);
    bind_key(*link, 2, k);
    if (!change_one(*link)) return fault(c, message, "no se pudo enlazar el cheque nuevo");

    const std::string column = result.kind == "N" ? "CNSCIG" : "CNSCIGT";
    auto lines = c.prepare("UPDATE CIGD SET N_CHEQUE = ? WHERE " + column + " = ?");
    if (!lines) return fault(c, message, "no se pudo cambiar el cheque de la orden");
    lines->bind_text(1, std::to_string(result.reissued_as));
    lines->bind_text(2, result.cns);
    if (lines->step() != Step::Done || lines->changes() < 1)
      return fault(c, message, "no se pudo cambiar el cheque de la orden " + result.cns);
  }
  if (!c.commit()) return fault(c, message, "no se pudo confirmar la anulacion");
  guard.done = true;
  return VoidStatus::Done;
}

VoidStatus cancel_cheque(Connection& c, const VoidRequest& request, VoidResult& result, std::string& message) {
  const ChequeKey& k = request.cheque;
  if (!c.begin(kWaitMs)) return fault(c, message, "no se pudo abrir la transaccion");
  Rollback guard{c};
  if (const VoidStatus v = mark_void(c, request, result, message); v != VoidStatus::Done) return v;
  const bool individual = result.kind == "N";
  const std::string table = individual ? "CIG" : "CIGT", key = individual ? "CNSCIG" : "CNSCIGT";
  const std::string original = result.voucher;

  // The voucher's own sequence: the account's when the posting numbered by
  // account, else the common one; a year prefix "YYYY-" is kept in form.
  const std::string by_account = "EGRESO:" + k.bank + ":" + k.branch + ":" + k.account;
  auto seq = c.prepare("SELECT NOMBRE FROM SECUENCIA WHERE NOMBRE = ?");
  if (!seq) return fault(c, message, "no se puede leer la secuencia del comprobante");
  seq->bind_text(1, by_account);
  const Step s = seq->step();
  if (s == Step::Error) return fault(c, message, "no se puede leer la secuencia del comprobante");
  const std::string sequence = s == Step::Row ? by_account : "EGRESO";
  seq.reset();
  auto next = c.prepare("UPDATE SECUENCIA SET ULTIMO = ULTIMO + 1 WHERE NOMBRE = ? RETURNING ULTIMO");
  if (!next) return fault(c, message, "no se pudo numerar el comprobante de reversion");
  next->bind_text(1, sequence);
  if (next->step() != Step::Row) return fault(c, message, "no se pudo numerar el comprobante de reversion");
  const auto dash = original.find('-');
  const std::string prefix = dash == std::string::npos ? "" : register_moment().substr(0, 4) + "-";
  result.voucher = prefix + std::to_string(next->column_int(0));
  next.reset();

  // Every movement of the voucher again, on the other side, on its dates.
  std::string columns, select;
  for (const FieldDesc& f : MCH_Desc.fields) {
    if (f.kind == Kind::Filler) continue;
    const std::string name = f.name;
    columns += (columns.empty() ? "" : ", ") + name;
    std::string value = name;
    if (name == "COMPROBANTE" || name == "DETALLE" || name == "USUARIO")
      value = "?";
    else if (name == "TIPO")
      value = "CASE WHEN TIPO = 'DB' THEN 'CR' ELSE 'DB' END";
    select += (select.empty() ? "" : ", ") + value;
  }
  auto reverse = c.prepare("INSERT INTO MCH (" + columns + ") SELECT " + select +
                           " FROM MCH WHERE COMPROBANTE = ? AND TABLA = ? AND CNSTABLA = ? AND PROGRAMA = 'PGW52'");
  if (!reverse) return fault(c, message, "no se pudo asentar la reversion");
  reverse->bind_text(1, result.voucher);
  reverse->bind_text(2, "REVERSA CBTE " + original + " CHEQUE " + std::to_string(k.number));
  reverse->bind_text(3, request.user);
  reverse->bind_text(4, original);
  reverse->bind_text(5, table);
  reverse->bind_text(6, result.cns);
  if (reverse->step() != Step::Done || reverse->changes() < 2)
    return fault(c, message, "no se pudo asentar la reversion del comprobante " + original);
  reverse.reset();

  // The order is free to be posted again, as before its posting.
  const bool freed =
      exec(c, "UPDATE " + table + " SET CONTABILIZADO = 0, N_CBTE = '' WHERE " + key + " = ?", {result.cns}) &&
      (individual || exec(c,
                          "UPDATE CIG SET CONTABILIZADO = 0 WHERE CNSCIG IN (SELECT CNSCIG FROM CIGD WHERE "
                          "CNSCIGT = ?)",
                          {result.cns})) &&
      exec(c, "UPDATE CIGD SET N_CHEQUE = '' WHERE " + key + " = ?", {result.cns});
  if (!freed) return fault(c, message, "no se pudo liberar la orden " + result.cns);
  if (!c.commit()) return fault(c, message, "no se pudo confirmar la reversion");
  guard.done = true;
  return VoidStatus::Done;
}

}  // namespace pgw52
