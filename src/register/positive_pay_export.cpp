#include "register/positive_pay_export.hpp"

#include <cstdint>

#include "cheques/cheque_register.hpp"
#include "register/register_query.hpp"
#include "register/transaction_lock.hpp"
#include "data/register_tables.hpp"
#include "services/identity.hpp"
#include "services/plain_rows.hpp"

namespace pgw52 {
namespace {

// The one-second wait of the run.
constexpr int kWaitMs = 1000;

// The advisory locks of positive-pay exports: a class of their own, then the account.
constexpr std::int32_t kExportLockClass = 0x50504558;  // "PPEX"

// The account's key among the locks: FNV-1a of its three parts, as a signed 32-bit number.
std::int32_t account_lock_key(const PayAccount& a) {
  std::uint32_t h = 2166136261u;
  for (const std::string* part : {&a.bank, &a.branch, &a.account}) {
    for (unsigned char ch : *part) h = (h ^ ch) * 16777619u;
    h = (h ^ 0x1Fu) * 16777619u;
  }
  return std::int32_t(h);
}

}  // namespace

bool positive_pay_rows(Connection& c, const PositivePayRequest& request, std::vector<CHQ_Row>& rows,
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

ExportStart start_export(Connection& c, const PayAccount& account, bool only_new, std::string& error) {
  if (only_new && !c.begin(kWaitMs)) {
    // On SQLite another writer holding the file for the whole wait.
    error = c.last_error();
    return c.platform_fault() ? ExportStart::Fault : ExportStart::Busy;
  }
  auto fail = [&](ExportStart why) {
    if (c.in_transaction()) c.rollback();
    return why;
  };
  // PostgreSQL lets readers on: the account's exports take a lock of their
  // own, which no posting waits for.
  if (only_new && !hold_transaction_lock(c, kExportLockClass, account_lock_key(account))) {
    error = c.last_error();
    return fail(c.platform_fault() ? ExportStart::Fault : ExportStart::Busy);
  }
  auto known = c.prepare("SELECT 1 FROM BCT WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ?");
  if (!known) return error = c.last_error(), fail(ExportStart::Fault);
  known->bind_text(1, account.bank);
  known->bind_text(2, account.branch);
  known->bind_text(3, account.account);
  switch (known->step()) {
    case Step::Row: return ExportStart::Started;
    case Step::Done: return fail(ExportStart::NoAccount);
    case Step::Error: break;
  }
  error = c.last_error();
  return fail(ExportStart::Fault);
}

bool note_export(Connection& c, const std::vector<CHQ_Row>& rows, const std::string& export_id, std::string& error) {
  if (rows.empty()) return true;
  std::string identity;  // who made the export
  if (!connection_identity(c, identity, error)) return false;
  const std::string moment = register_moment();
  for (const CHQ_Row& r : rows) {
    CHQEXP_Row e;
    e.BANCO = r.BANCO;
    e.SUCURSAL = r.SUCURSAL;
    e.CTA_BCO = r.CTA_BCO;
    e.N_CHEQUE = r.N_CHEQUE;
    // The bank knows a paid cheque as issued.
    e.ESTADO = r.ESTADO == kChequePaid ? std::string(kChequeIssued) : r.ESTADO;
    e.EXPORTACION = export_id;
    e.MOMENTO = moment;
    e.IDENTIDAD = identity;
    if (!insert_row(c, e, error)) return false;
  }
  return true;
}

}  // namespace pgw52
