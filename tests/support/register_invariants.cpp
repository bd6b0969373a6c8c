/*
 * Compares the cheque register with the posted orders in both directions and returns one text for
 * each mismatch; an empty result means they agree. It first gathers the posted orders, then checks
 * the register rows one by one while collecting the issued ones by order, and finally matches the
 * two maps. Both use the same "N:" or "G:" key, which keeps an individual and a global order with
 * the same consecutive apart.
 */
#include "support/register_invariants.hpp"

#include <map>
#include <set>

#include "cheques/cheque_register.hpp"
#include "support/test_database.hpp"

namespace pgw52::test {
namespace {

struct PostedOrder {
  std::string voucher;
  std::set<std::string> cheques;   // on its detail lines
  std::set<std::string> accounts;  // bank/branch/account of its detail lines
};

struct RegisterRow {
  std::string account, number, voucher;
};

bool one_of(const std::string& word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (word == w) return true;
  return false;
}

}  // namespace

std::vector<std::string> register_faults(Connection& c) {
  std::vector<std::string> faults;
  // Orders by "N:CNS" (individual) or "G:CNS" (global).
  std::map<std::string, PostedOrder> posted;
  // The join yields one row for each detail line, and the sets fold repeated cheques and accounts
  // together. An individual order without a voucher number is left out, so an issued cheque for it
  // is reported by the last loop.
  for (const auto& r :
       query_rows(c, "SELECT 'N:' || o.CNSCIG, o.N_CBTE, d.BANCO || '/' || d.SUCURSAL || '/' || d.CTA_BCO, "
                     "d.N_CHEQUE FROM CIG o JOIN CIGD d ON d.CNSCIG = o.CNSCIG "
                     "WHERE o.CONTABILIZADO = 1 AND o.N_CBTE <> '' "
                     "UNION ALL SELECT 'G:' || o.CNSCIGT, o.N_CBTE, d.BANCO || '/' || d.SUCURSAL || '/' || "
                     "d.CTA_BCO, d.N_CHEQUE FROM CIGT o JOIN CIGD d ON d.CNSCIGT = o.CNSCIGT "
                     "WHERE o.CONTABILIZADO = 1")) {
    PostedOrder& o = posted[r[0]];
    o.voucher = r[1];
    o.accounts.insert(r[2]);
    o.cheques.insert(r[3]);
  }
  std::map<std::string, std::vector<RegisterRow>> issued;
  for (const auto& r :
       query_rows(c, "SELECT CASE WHEN TIPO = 'N' THEN 'N:' ELSE 'G:' END || CNS, "
                     "BANCO || '/' || SUCURSAL || '/' || CTA_BCO, CAST(N_CHEQUE AS TEXT), N_CBTE, ESTADO, "
                     "SALIDA_CHEQUE, SALIDA_AVISO FROM CHQ")) {
    const std::string where = "cheque " + r[1] + " " + r[2] + " of " + r[0];
    if (!one_of(r[4], {kChequeIssued, kChequeVoid})) faults.push_back(where + ": state '" + r[4] + "'");
    if (!one_of(r[5], {kOutputPending, kCheckPrinted})) faults.push_back(where + ": check output '" + r[5] + "'");
    if (!one_of(r[6], {"", kOutputPending, kNoticeInOutbox, kNoticeSent}))
      faults.push_back(where + ": notice output '" + r[6] + "'");
    // Void cheques have their state and outputs checked but are not collected, so an order with
    // one void and one issued cheque still counts as having one.
    if (r[4] == kChequeIssued) issued[r[0]].push_back({r[1], r[2], r[3]});
  }
  for (const auto& [order, o] : posted) {
    const auto it = issued.find(order);
    if (it == issued.end() || it->second.size() != 1) {
      faults.push_back("posted order " + order + " has " + std::to_string(it == issued.end() ? 0 : it->second.size()) +
                       " issued cheques in the register");
      // The checks below read the order's single issued row, so they need exactly one.
      continue;
    }
    const RegisterRow& row = it->second.front();
    // Comparing whole sets makes every detail line carry this number: lines with 7 and 8 fail
    // against a register row with 7.
    if (o.cheques != std::set<std::string>{row.number})
      faults.push_back("posted order " + order + ": its lines carry other cheque numbers than " + row.number);
    if (row.voucher != o.voucher)
      faults.push_back("posted order " + order + ": voucher " + o.voucher + ", register " + row.voucher);
    // This asks less than the cheque check: the register's account need only be among those of the
    // detail lines.
    if (!o.accounts.contains(row.account))
      faults.push_back("posted order " + order + ": the register pays it from " + row.account);
  }
  // The opposite direction finds issued cheques whose order is not among the posted ones, which
  // the loop above cannot see.
  for (const auto& [order, rows] : issued)
    if (!posted.contains(order))
      for (const RegisterRow& row : rows)
        faults.push_back("cheque " + row.account + " " + row.number + " is issued for " + order +
                         ", which is not posted");
  return faults;
}

}  // namespace pgw52::test
