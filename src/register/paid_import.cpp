/*
 * Matches a bank's paid items with the cheque register and records each as paid, as already
 * recorded or as an exception. import_paid_items opens the transaction, takes the import lock and
 * passes the items one by one to a single Importer, whose match decides the outcome and writes the
 * rows. Each item sees what the earlier ones of the same file wrote, so their order matters. A
 * database failure at any item undoes the whole import. The remaining functions turn results into
 * text.
 */
#include "register/paid_import.hpp"

#include <cstdint>

#include "data/records.hpp"
#include "platform/messages.hpp"
#include "register/cheque_listing.hpp"
#include "register/cheque_void.hpp"
#include "register/register_text.hpp"
#include "register/transaction_lock.hpp"
#include "data/run_id.hpp"
#include "data/register_tables.hpp"
#include "services/plain_rows.hpp"

namespace pgw52 {
namespace {

constexpr int kWaitMs = 10000;

// The imports of one database follow one another, as the writers of an SQLite
// file do: each matches its items against what the imports before it
// committed, and takes the exceptions' next ids after theirs.
constexpr std::int32_t kImportLockClass = 0x50474D49;  // "PGMI"
constexpr std::int32_t kImportLockKey = 0;             // every account: the exceptions' ids are shared
// Used alone as a filter or with conditions added after it. It takes placeholders 1 to 4 when it
// comes first, so further conditions bind from 5 on.
constexpr const char* kKey = " WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ? AND N_CHEQUE = ?";

// Undoes the transaction on every early return of import_paid_items; `done` is set only once the
// commit has succeeded.
struct Rollback {
  Connection& c;
  bool done = false;
  ~Rollback() {
    if (!done && c.in_transaction()) c.rollback();
  }
};

// Serves one import: the run id and the moment are fixed at construction, so all rows it writes
// carry the same ones. It keeps references to the connection and the request, which must outlive
// it. An empty error_ after a failure means that the text is in the connection's last error.
class Importer {
 public:
  Importer(Connection& c, const PaidImportRequest& request) : c_(c), rq_(request), run_(new_run_id()) {}

  // The outcome of one item; false when the database fails.
  bool match(const PaidItem& item, PaidResult& result) {
    result.item = item;
    // What the register holds of the cheque.
    std::vector<CHQ_Row> cheque;
    if (!select_rows(c_, kKey, {rq_.bank, rq_.branch, rq_.account, item.number}, cheque, error_)) return false;
    const bool registered = !cheque.empty();
    std::string state;
    Long issue_date = 0;
    bool replaced = false;
    if (registered) {
      const CHQ_Row& r = cheque.front();
      state = r.ESTADO;
      result.issued_cents = r.VALOR;
      issue_date = issue_day(r);
      replaced = r.CHEQUE_NUEVO != 0;
    }

    auto paid = prepared("SELECT FECHA_COBRO, VALOR_COBRO FROM CHQPAG" + std::string(kKey), item.number);
    if (!paid) return false;
    const Step p = paid->step();
    if (p == Step::Error) return false;
    // The same date and amount mean a repeat of a recorded payment. Another date or amount for a
    // paid number falls through, with paid_before set, and becomes "cobrado dos veces" unless it
    // was kept as an exception already.
    if (p == Step::Row) {
      Long paid_date = 0;
      parse_iso_date(paid->column_text(0), paid_date);
      if (paid_date == item.paid_date && paid->column_int(1) == item.cents) {
        result.outcome = PaidOutcome::AlreadyRecorded;
        return true;
      }
    }
    const bool paid_before = p == Step::Row;
    paid.reset();

    // The same item kept as an exception before is not kept again.
    auto known = prepared("SELECT TIPO FROM CHQEXC" + std::string(kKey) + " AND FECHA_COBRO = ? AND VALOR_COBRO = ?",
                          item.number);
    if (!known) return false;
    known->bind_text(5, iso_date(item.paid_date));
    known->bind_int(6, item.cents);
    const Step k = known->step();
    if (k == Step::Error) return false;
    if (k == Step::Row) {
      // This comes before the item is judged again, so an item once kept as "no emitido" stays
      // recorded as that even if the cheque has been registered since. The exception's state is
      // not looked at, so a resolved one counts too. A result with this outcome and a kind is a
      // known exception; without a kind it is a known payment.
      result.outcome = PaidOutcome::AlreadyRecorded;
      result.exception = known->column_text(0);
      return true;
    }
    known.reset();

    // The first test that holds names the kind, so an item gets one kind even if several apply. A
    // cheque issued for 5000 cents and paid for 4000 before its issue date is kept as "valor
    // distinto". The tests on state, amount and date need a register row and are reached only when
    // there is one.
    std::string_view kind;
    if (paid_before)
      kind = kPaidTwice;
    else if (!registered)
      kind = kNotIssued;
    else if (state == kChequeVoid || replaced)
      kind = kPaidVoid;
    else if (item.cents != result.issued_cents)
      kind = kOtherAmount;
    else if (item.paid_date < issue_date)
      kind = kPaidBeforeIssue;
    if (!kind.empty()) {
      result.outcome = PaidOutcome::Exception;
      result.exception = kind;
      return keep_exception(result);
    }
    result.outcome = PaidOutcome::Paid;
    return mark_paid(item);
  }

 private:
  std::unique_ptr<Statement> prepared(const std::string& sql, Int64 number) {
    auto st = c_.prepare(sql);
    if (!st) return st;
    st->bind_text(1, rq_.bank);
    st->bind_text(2, rq_.branch);
    st->bind_text(3, rq_.account);
    st->bind_int(4, number);
    return st;
  }

  bool mark_paid(const PaidItem& item) {
    auto mark = prepared("UPDATE CHQ SET ESTADO = ?" + std::string(kKey) + " AND ESTADO = ?", item.number);
    if (!mark) return false;
    // The new state's placeholder comes before those of the key, so the positions prepared has
    // filled are bound again, each key value one place further on.
    mark->bind_text(1, kChequePaid);
    mark->bind_text(2, rq_.bank);
    mark->bind_text(3, rq_.branch);
    mark->bind_text(4, rq_.account);
    mark->bind_int(5, item.number);
    mark->bind_text(6, kChequeIssued);
    if (mark->step() != Step::Done) return false;
    // The update touches only a cheque still in the issued state. If none changed, the failure
    // ends the whole import, and no paid row is written for a cheque that was not marked.
    if (mark->changes() != 1) {
      error_ = trf("el cheque {} dejó de estar emitido durante la importación",
                   cheque_name({rq_.bank, rq_.branch, rq_.account, item.number}));
      return false;
    }
    CHQPAG_Row r;
    stamp(r, item);
    return insert_row(c_, r, error_);
  }

  // The paid item's cheque, date and amount, and the import that read it,
  // into a row of the paid items or of the exceptions.
  template <class Row>
  void stamp(Row& r, const PaidItem& item) const {
    // Both row types must name these members alike, since the template fills either one.
    r.BANCO = rq_.bank;
    r.SUCURSAL = rq_.branch;
    r.CTA_BCO = rq_.account;
    r.N_CHEQUE = item.number;
    r.FECHA_COBRO = iso_date(item.paid_date);
    r.VALOR_COBRO = item.cents;
    r.CORRIDA = run_;
    r.USUARIO = rq_.user;
    r.IDENTIDAD = rq_.identity;
    r.MOMENTO = moment_;
    r.ARCHIVO = rq_.file;
    r.LINEA = Int64(item.line);
  }

  bool keep_exception(const PaidResult& result) {
    // An empty table gives id 1. Rows inserted earlier in this transaction count, so successive
    // exceptions of one file get successive ids; the import lock keeps two imports from choosing
    // the same one.
    auto next = c_.prepare("SELECT COALESCE(MAX(ID), 0) + 1 FROM CHQEXC");
    if (!next || next->step() != Step::Row) return false;
    CHQEXC_Row r;
    r.ID = next->column_int(0);
    next.reset();
    stamp(r, result.item);
    r.TIPO = result.exception;
    r.VALOR_EMITIDO = result.issued_cents;
    // Must stay the same text as kExceptionOpen, by which the open exceptions are listed and
    // resolved.
    r.ESTADO = "abierta";
    return insert_row(c_, r, error_);
  }

 public:
  std::string error_;

 private:
  Connection& c_;
  const PaidImportRequest& rq_;
  std::string run_;
  std::string moment_ = register_moment();
};

}  // namespace

std::string_view paid_outcome_name(PaidOutcome o) {
  switch (o) {
    case PaidOutcome::Paid: return "cobrado";
    case PaidOutcome::AlreadyRecorded: return "ya registrado";
    case PaidOutcome::Exception: return "excepcion";
  }
  return {};
}

bool import_paid_items(Connection& c, const PaidImportRequest& request, const std::vector<PaidItem>& items,
                       std::vector<PaidResult>& results, std::string& error) {
  results.clear();
  if (!c.begin(kWaitMs)) {
    error = c.last_error();
    return false;
  }
  Rollback guard{c};
  // Taken inside the transaction and before the first match, so that no item is compared with a
  // register another import is still changing.
  if (!hold_transaction_lock(c, kImportLockClass, kImportLockKey)) {
    error = c.last_error();
    return false;
  }
  Importer importer(c, request);
  for (const PaidItem& item : items) {
    PaidResult result;
    if (!importer.match(item, result)) {
      // The importer's own text comes first, as it can name the cheque; otherwise the connection
      // tells what failed.
      error = importer.error_.empty() ? c.last_error() : importer.error_;
      return false;
    }
    results.push_back(std::move(result));
  }
  if (!c.commit()) {
    error = c.last_error();
    return false;
  }
  guard.done = true;
  return true;
}

std::string paid_exception_line(const PaidImportRequest& request, const PaidResult& r) {
  const ChequeKey key{request.bank, request.branch, request.account, r.item.number};
  std::string line = trf("{}:{}: cheque {} pagado el {} por {}: {}", request.file, r.item.line, cheque_name(key),
                         iso_date(r.item.paid_date), grouped_amount(r.item.cents), r.exception);
  if (r.exception == kOtherAmount) line += trf(" (emitido por {})", grouped_amount(r.issued_cents));
  return line;
}

std::string paid_import_summary(const std::vector<PaidResult>& results) {
  std::size_t counts[3] = {0, 0, 0};
  // The enum's values serve as indexes, so the order of PaidOutcome must follow the order of the
  // three numbers in the text. Exceptions already known count in the second number, not the third.
  for (const PaidResult& r : results) ++counts[static_cast<int>(r.outcome)];
  return trf("pagados importados: {} cobrados, {} ya registrados, {} excepciones", counts[0], counts[1], counts[2]);
}

std::string paid_refusal(const ChequeKey& key, std::string_view state) {
  return state == kChequePaid ? trf("el cheque {} ya fue cobrado", cheque_name(key)) : std::string();
}

}  // namespace pgw52
