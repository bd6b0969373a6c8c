#include "register/cheque_void.hpp"

#include <map>
#include <memory>

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "data/run_id.hpp"
#include "register/paid_import.hpp"
#include "services/cont_cig.hpp"

namespace pgw52 {
namespace {

constexpr int kWaitMs = 10000;
// A change that lost a race, or that the server asked to repeat, is tried
// again from the start; the second reading sees what the other change did.
constexpr int kAttempts = 4;

// Undoes the open transaction when the scope is left without done being set. It is declared before
// the statements of its function, so they are destroyed first and the rollback comes last. The
// in_transaction test skips a transaction that has already ended.
struct Rollback {
  Connection& c;
  bool done = false;
  ~Rollback() {
    if (!done && c.in_transaction()) c.rollback();
  }
};

// Fills four consecutive parameters starting at from, in the column order of kKey. With from = 5
// it takes 5 to 8, and the next free parameter is 9.
void bind_key(Statement& st, int from, const ChequeKey& k) {
  st.bind_text(from, k.bank);
  st.bind_text(from + 1, k.branch);
  st.bind_text(from + 2, k.account);
  st.bind_int(from + 3, k.number);
}

constexpr const char* kKey = " WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ? AND N_CHEQUE = ?";
// A void cheque that nothing settled yet: no replacement, no reversal.
constexpr const char* kUnsettled = " AND ESTADO = 'anulado' AND CHEQUE_NUEVO = 0 AND CBTE_REVERSA = ''";

// How an attempt ended: Lost when another change came first or a statement
// failed (the attempt is rolled back and made again).
enum class Attempt { Done, Refused, Lost };

// Where a cheque stands, as read at the start of a change.
enum class Standing { Issued, Unsettled, Replaced, Cancelled };

struct Cheque {
  Standing standing = Standing::Issued;
  Int64 replacement = 0;
  std::string reversal;
};

class Change {
 public:
  Change(Connection& c, const VoidRequest& request, VoidResult& result, std::string& message)
      : c_(c), request_(request), result_(result), message_(message) {}

  Statement* statement(const std::string& sql) {
    auto& st = prepared_[sql];
    if (!st) st = c_.prepare(sql);
    if (st) st->reset();
    return st.get();
  }

  // Runs a statement of texts; false when it fails.
  bool exec(const std::string& sql, std::initializer_list<std::string> texts, std::int64_t* changed = nullptr) {
    Statement* st = statement(sql);
    if (!st) return false;
    int i = 0;
    for (const std::string& t : texts) st->bind_text(++i, t);
    const bool ok = st->step() == Step::Done;
    if (changed) *changed = st->changes();
    return ok;
  }

  // Reads the cheque; Refused with its line when it is not there or `allowed` says no.
  Attempt read(Cheque& cheque) {
    const ChequeKey& k = request_.cheque;
    Statement* st =
        statement(std::string("SELECT ESTADO, TIPO, CNS, N_CBTE, CHEQUE_NUEVO, CBTE_REVERSA FROM CHQ") + kKey);
    if (!st) return Attempt::Lost;
    bind_key(*st, 1, k);
    const Step r = st->step();
    if (r == Step::Error) return Attempt::Lost;
    if (r != Step::Row) return refuse(trf("el cheque {} no está en el registro de cheques", cheque_name(k)));
    if (std::string paid = paid_refusal(k, st->column_text(0)); !paid.empty()) return refuse(paid);
    const bool issued = st->column_text(0) == kChequeIssued;
    result_.kind = st->column_text(1);
    result_.cns = st->column_text(2);
    result_.voucher = st->column_text(3);
    cheque.replacement = st->column_int(4);
    cheque.reversal = st->column_text(5);
    if (issued)
      cheque.standing = Standing::Issued;
    else if (cheque.replacement != 0)
      cheque.standing = Standing::Replaced;
    else if (!cheque.reversal.empty() || !order_names(k.number))
      // A payment cancelled before the register kept the reversing voucher:
      // its order no longer names the cheque.
      cheque.standing = Standing::Cancelled;
    else
      cheque.standing = Standing::Unsettled;
    return Attempt::Done;
  }

  // The line for a cheque that cannot change further (or, without `settles`, any void one).
  Attempt refuse_void(const Cheque& cheque, bool settles) {
    const std::string name = cheque_name(request_.cheque);
    switch (cheque.standing) {
      case Standing::Issued: break;
      case Standing::Replaced:
        return refuse(trf("el cheque {} ya fue reemplazado por el {}", name, cheque.replacement));
      case Standing::Cancelled:
        return refuse(cheque.reversal.empty()
                          ? trf("el cheque {} ya está anulado y su pago fue cancelado", name)
                          : trf("el cheque {} ya está anulado y su pago fue cancelado (comprobante de reversión {})",
                                name, cheque.reversal));
      case Standing::Unsettled:
        if (settles) break;
        return refuse(trf("el cheque {} ya está anulado; su pago se resuelve con pgw52 cheque void --reissue o pgw52 "
                          "cheque cancel",
                          name));
    }
    return Attempt::Done;
  }

  // The state "anulado" with who, why and when, from "emitido" only.
  Attempt mark_void() {
    Statement* st = statement(std::string("UPDATE CHQ SET ESTADO = ?, MOTIVO = ?, ANULADO_POR = ?, MOMENTO_ANULA = ?, "
                                          "ANULA_IDENTIDAD = ?") +
                              kKey + " AND ESTADO = ?");
    if (!st) return Attempt::Lost;
    st->bind_text(1, kChequeVoid);
    st->bind_text(2, request_.reason);
    st->bind_text(3, request_.user);
    st->bind_text(4, register_moment());
    st->bind_text(5, request_.identity);
    bind_key(*st, 6, request_.cheque);
    st->bind_text(10, kChequeIssued);
    return st->step() == Step::Done && st->changes() == 1 ? Attempt::Done : Attempt::Lost;
  }

  // Settles the void cheque: `column` gets `value`, only while nothing settled it.
  Attempt settle(const char* column, const std::string& value) {
    Statement* st = statement(std::string("UPDATE CHQ SET ") + column + " = ?" + kKey + kUnsettled);
    if (!st) return Attempt::Lost;
    st->bind_text(1, value);
    bind_key(*st, 2, request_.cheque);
    return st->step() == Step::Done && st->changes() == 1 ? Attempt::Done : Attempt::Lost;
  }

  Attempt reissue();
  Attempt reverse();

  // Every statement done with, as a commit needs them.
  void finish() {
    for (auto& [sql, st] : prepared_)
      if (st) st->reset();
  }

  Attempt refuse(std::string line) {
    message_ = std::move(line);
    return Attempt::Refused;
  }

  const std::string& order_table() const { return result_.kind == "N" ? kIndividual : kGlobal; }
  std::string order_key() const { return result_.kind == "N" ? "CNSCIG" : "CNSCIGT"; }

 private:
  // Whether the order's detail lines still name this cheque.
  bool order_names(Int64 number) {
    Statement* st = statement("SELECT 1 FROM CIGD WHERE " + order_key() + " = ? AND N_CHEQUE = ?");
    if (!st) return true;  // the change that follows reads the lines again and fails there
    st->bind_text(1, result_.cns);
    st->bind_text(2, std::to_string(number));
    return st->step() != Step::Done;
  }

  inline static const std::string kIndividual = "CIG", kGlobal = "CIGT";
  Connection& c_;
  const VoidRequest& request_;
  VoidResult& result_;
  std::string& message_;
  std::map<std::string, std::unique_ptr<Statement>> prepared_;
};

Attempt Change::reissue() {
  const ChequeKey& k = request_.cheque;
  const StatementFor source = [this](const std::string& sql) -> Statement& {
    Statement* st = statement(sql);
    if (!st) throw std::runtime_error(c_.last_error());
    return *st;
  };
  ChequeNumbering n;
  try {
    n = take_cheque_number(source, to_cp1252(result_.cns), to_cp1252(k.bank), to_cp1252(k.branch),
                           to_cp1252(k.account));
  } catch (const std::runtime_error&) {
    return Attempt::Lost;
  }
  if (n.outcome == ChequeNumbering::Failed) return Attempt::Lost;
  if (n.outcome == ChequeNumbering::NoAccount)
    return refuse(trf("la cuenta bancaria {}-{}-{} no existe", k.bank, k.branch, k.account));
  if (n.outcome == ChequeNumbering::Refused) return refuse(to_utf8(n.refusal));
  result_.reissued_as = n.number;
  const ChequeKey fresh{k.bank, k.branch, k.account, n.number};
  const std::string old_number = std::to_string(k.number), new_number = std::to_string(n.number);

  // A number the register holds is never given again.
  Statement* held = statement(std::string("SELECT 1 FROM CHQ") + kKey);
  if (!held) return Attempt::Lost;
  bind_key(*held, 1, fresh);
  const Step h = held->step();
  if (h == Step::Error) return Attempt::Lost;
  if (h == Step::Row)
    return refuse(to_utf8(cheque_registered_refusal(
        to_cp1252(result_.cns), {to_cp1252(k.bank), to_cp1252(k.branch), to_cp1252(k.account), n.number})));

  // The new cheque pays what the old one paid; it waits to be printed.
  Statement* copy = statement(
      "INSERT INTO CHQ (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, N_CBTE, TIPO, CNS, BENEFICIARIO, VALOR, FECHA, CORRIDA,"
      " USUARIO, MOMENTO, ESTADO, SALIDA_CHEQUE, SALIDA_AVISO, AVISO, CHEQUE_ANTERIOR, CHEQUE_NUEVO, IMPRESIONES,"
      " MOTIVO, ANULADO_POR, MOMENTO_ANULA, CBTE_REVERSA, IDENTIDAD, ANULA_IDENTIDAD)"
      " SELECT BANCO, SUCURSAL, CTA_BCO, ?, N_CBTE, TIPO, CNS, BENEFICIARIO, VALOR, FECHA, ?, ?, ?, ?, ?, '', '',"
      " N_CHEQUE, 0, 0, '', '', '', '', ?, '' FROM CHQ" +
      std::string(kKey));
  if (!copy) return Attempt::Lost;
  copy->bind_int(1, n.number);
  copy->bind_text(2, new_run_id());
  copy->bind_text(3, request_.user);
  copy->bind_text(4, register_moment());
  copy->bind_text(5, kChequeIssued);
  copy->bind_text(6, kOutputPending);
  copy->bind_text(7, request_.identity);
  bind_key(*copy, 8, k);
  if (copy->step() != Step::Done || copy->changes() != 1) return Attempt::Lost;
  if (const Attempt a = settle("CHEQUE_NUEVO", new_number); a != Attempt::Done) return a;

  // Every reference of the payment to its cheque names the new number: the
  // order's detail lines and the voucher's movements (amounts, accounts and
  // the voucher number stay as posted).
  std::int64_t lines = 0;
  if (!exec("UPDATE CIGD SET N_CHEQUE = ? WHERE " + order_key() + " = ? AND N_CHEQUE = ?",
            {new_number, result_.cns, old_number}, &lines) ||
      lines < 1)
    return Attempt::Lost;
  const std::string old_text = "CHEQUE " + old_number, new_text = "CHEQUE " + new_number;
  if (!exec("UPDATE MCH SET DOCUMENTO = CASE WHEN DOCUMENTO = ? THEN ? ELSE DOCUMENTO END,"
            " N_CHEQUE = CASE WHEN N_CHEQUE = ? THEN ? ELSE N_CHEQUE END,"
            " DETALLE = CASE WHEN DETALLE = ? THEN ? ELSE DETALLE END"
            " WHERE COMPROBANTE = ? AND TABLA = ? AND CNSTABLA = ? AND PROGRAMA = 'PGW52'",
            {old_number, new_number, old_number, new_number, old_text, new_text, result_.voucher, order_table(),
             result_.cns}))
    return Attempt::Lost;
  return Attempt::Done;
}

Attempt Change::reverse() {
  const ChequeKey& k = request_.cheque;
  const bool individual = result_.kind == "N";
  const std::string& table = order_table();
  const std::string key = order_key();
  const std::string original = result_.voucher;

  // The voucher's own sequence: the account's when the posting numbered by
  // account, else the common one; a year prefix "YYYY-" is kept in form.
  const std::string by_account = "EGRESO:" + k.bank + ":" + k.branch + ":" + k.account;
  Statement* seq = statement("SELECT NOMBRE FROM SECUENCIA WHERE NOMBRE = ?");
  if (!seq) return Attempt::Lost;
  seq->bind_text(1, by_account);
  const Step s = seq->step();
  if (s == Step::Error) return Attempt::Lost;
  const std::string sequence = s == Step::Row ? by_account : "EGRESO";
  Statement* next = statement("UPDATE SECUENCIA SET ULTIMO = ULTIMO + 1 WHERE NOMBRE = ? RETURNING ULTIMO");
  if (!next) return Attempt::Lost;
  next->bind_text(1, sequence);
  if (next->step() != Step::Row) return Attempt::Lost;
  const auto dash = original.find('-');
  const std::string prefix = dash == std::string::npos ? "" : register_moment().substr(0, 4) + "-";
  result_.voucher = prefix + std::to_string(next->column_int(0));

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
  std::int64_t reversed = 0;
  if (!exec("INSERT INTO MCH (" + columns + ") SELECT " + select +
                " FROM MCH WHERE COMPROBANTE = ? AND TABLA = ? AND CNSTABLA = ? AND PROGRAMA = 'PGW52'",
            {result_.voucher, "REVERSA CBTE " + original + " CHEQUE " + std::to_string(k.number), request_.user,
             original, table, result_.cns},
            &reversed) ||
      reversed < 2)
    return Attempt::Lost;

  // The order is free to be posted again, as before its posting.
  const bool freed =
      exec("UPDATE " + table + " SET CONTABILIZADO = 0, N_CBTE = '' WHERE " + key + " = ?", {result_.cns}) &&
      (individual ||
       exec("UPDATE CIG SET CONTABILIZADO = 0 WHERE CNSCIG IN (SELECT CNSCIG FROM CIGD WHERE CNSCIGT = ?)",
            {result_.cns})) &&
      exec("UPDATE CIGD SET N_CHEQUE = '' WHERE " + key + " = ?", {result_.cns});
  if (!freed) return Attempt::Lost;
  return settle("CBTE_REVERSA", result_.voucher);
}

VoidStatus fault(Connection& c, std::string& message, const std::string& what) {
  const std::string why = c.last_error();
  message = what + ": " + (why.empty() ? tr("la base de datos no dio la razón") : why);
  return VoidStatus::Fault;
}

// One change of the cheque, made again from the start while it loses races.
VoidStatus change(Connection& c, const VoidRequest& request, VoidResult& result, std::string& message, bool cancel) {
  const std::string what = cancel            ? tr("no se pudo cancelar el pago del cheque")
                           : request.reissue ? tr("no se pudo reemplazar el cheque")
                                             : tr("no se pudo anular el cheque");
  for (int attempt = 1;; ++attempt) {
    result = {};
    if (!c.begin(kWaitMs)) return fault(c, message, tr("no se pudo abrir la transacción"));
    Rollback guard{c};
    Change ch(c, request, result, message);
    Cheque cheque;
    Attempt a = ch.read(cheque);
    if (a == Attempt::Done) a = ch.refuse_void(cheque, cancel || request.reissue);
    if (a == Attempt::Done && cheque.standing == Standing::Issued) a = ch.mark_void();
    result.already_void = cheque.standing == Standing::Unsettled;
    if (a == Attempt::Done && cancel) a = ch.reverse();
    if (a == Attempt::Done && !cancel && request.reissue) a = ch.reissue();
    if (a == Attempt::Refused) return VoidStatus::Refused;
    ch.finish();
    if (a == Attempt::Done && c.commit()) {
      guard.done = true;
      return VoidStatus::Done;
    }
    // Lost to another change, or a statement failed: what the database said
    // is kept for the message before the rollback.
    if (c.platform_fault() || attempt == kAttempts) {
      const std::string why = c.last_error();
      message = what + ": " + (why.empty() ? tr("otro cambio del mismo cheque llegó antes; vuelva a intentarlo") : why);
      return VoidStatus::Fault;
    }
  }
}

}  // namespace

std::string cheque_name(const ChequeKey& key) {
  return key.bank + "-" + key.branch + "-" + key.account + " " + std::to_string(key.number);
}

// False means either no grant or a failed query. Only a failure writes error, so a caller that
// tells the two apart must pass it in empty. An empty user is refused even if PRM has a matching
// row.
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

VoidStatus void_cheque(Connection& c, const VoidRequest& request, VoidResult& result, std::string& message) {
  return change(c, request, result, message, false);
}

VoidStatus cancel_cheque(Connection& c, const VoidRequest& request, VoidResult& result, std::string& message) {
  return change(c, request, result, message, true);
}

}  // namespace pgw52
