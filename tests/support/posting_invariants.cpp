/*
 * Checks a whole database after posting runs: orders against their movements, then voucher and
 * cheque numbers against the last numbers given, then the cheque register. Movements are first
 * gathered by order, and the pass over the orders builds the PostingState that the number checks
 * use. Failures are recorded with EXPECT macros, so one call reports what it finds across all
 * orders and still returns the state.
 */
#include "support/posting_invariants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "support/register_invariants.hpp"
#include "support/test_database.hpp"

namespace pgw52::test {
namespace {

Rows rows_of(Connection& c, const std::string& sql) { return query_rows(c, sql); }

// What the movements of one order have in common is collected in sets: a size of 1 shows that they
// all agree.
struct Movements {
  std::set<std::string> vouchers, cheques, accounts, users;
  int count = 0, debits = 0, credits = 0;
  double debit_total = 0, credit_total = 0;
};

// The number of a voucher without its year: "2026-17" is 17.
long voucher_number(const std::string& v) {
  const auto dash = v.find('-');
  return std::stol(dash == std::string::npos ? v : v.substr(dash + 1));
}

// Numbers that must be unique and run without gap up to `last`.
void expect_run_of_numbers(std::vector<long> numbers, long last, const std::string& what) {
  // The count fixes the start: three numbers ending at 5 must be 3, 4, 5, so 3, 5, 5 fails.
  // Numbers used before the first one found are not asked for, and an empty list passes with any
  // `last`.
  std::sort(numbers.begin(), numbers.end());
  std::vector<long> expected;
  for (long n = last - long(numbers.size()) + 1; n <= last; ++n) expected.push_back(n);
  EXPECT_EQ(numbers, expected) << what << ": numbers given must be unique, without gaps, and end at " << last;
}

}  // namespace

PostingState expect_posting_invariants(Connection& c) {
  std::map<std::string, Movements> of_order;
  // The paying account is joined as BANK/BRANCH/ACCOUNT. The query on BCT below must build the
  // same text, or the cheques would not meet their account.
  for (const auto& r : rows_of(c, "SELECT MCPCNS, COMPROBANTE, DOCUMENTO, BANCO_G || '/' || SUCURSAL_G || '/' || "
                                  "CTA_BCO_G, USUARIO, TIPO, VALOR FROM MCH")) {
    Movements& m = of_order[r[0]];
    ++m.count;
    m.vouchers.insert(r[1]);
    m.cheques.insert(r[2]);
    m.accounts.insert(r[3]);
    m.users.insert(r[4]);
    if (r[5] == "DB") ++m.debits, m.debit_total += std::stod(r[6]);
    if (r[5] == "CR") ++m.credits, m.credit_total += std::stod(r[6]);
  }
  std::map<std::string, std::set<std::string>> detail_cheques;
  // Equal cheque numbers fall together, so an order whose lines agree has a set of one element.
  for (const auto& r : rows_of(c, "SELECT CNSCIG, N_CHEQUE FROM CIGD")) detail_cheques[r[0]].insert(r[1]);

  PostingState state;
  for (const auto& r : rows_of(c, "SELECT CNSCIG, CONTABILIZADO, N_CBTE FROM CIG")) {
    const std::string& cns = r[0];
    SCOPED_TRACE("order " + cns);
    const auto it = of_order.find(cns);
    if (r[1] != "1") {
      state.not_posted.insert(cns);
      EXPECT_TRUE(it == of_order.end()) << "an order not posted has movements";
      EXPECT_EQ(r[2], "") << "an order not posted has a voucher number";
      // The set must hold just the empty string: the order needs at least one detail line, and
      // none may carry a number.
      EXPECT_EQ(detail_cheques[cns], std::set<std::string>{""}) << "an order not posted has cheque numbers";
      continue;
    }
    if (it == of_order.end()) {
      ADD_FAILURE() << "a posted order has no movement";
      continue;
    }
    const Movements& m = it->second;
    EXPECT_EQ(m.vouchers.size(), 1u) << "movements of more than one voucher";
    EXPECT_EQ(m.cheques.size(), 1u) << "movements of more than one cheque";
    EXPECT_EQ(m.accounts.size(), 1u) << "movements of more than one paying bank account";
    EXPECT_EQ(m.users.size(), 1u) << "movements written by more than one user";
    EXPECT_GE(m.debits, 1);
    EXPECT_EQ(m.credits, 1);
    // The sums are made in double, so they are compared within half a cent instead of exactly.
    EXPECT_LT(std::fabs(m.debit_total - m.credit_total), 0.005) << "the voucher does not balance";
    // The sets have a first element here because an order enters the map with its first movement.
    // If they disagree, the smallest value is taken and the failure is already recorded.
    PostedVoucher v{*m.vouchers.begin(), *m.cheques.begin(), *m.accounts.begin(), *m.users.begin(), m.count};
    EXPECT_EQ(r[2], v.voucher) << "the order does not carry its voucher number";
    EXPECT_EQ(detail_cheques[cns], std::set<std::string>{v.cheque}) << "the detail lines do not carry the cheque";
    state.posted[cns] = v;
    // Removes the order from the map so that the loop below does not report its movements; `m`
    // must not be used after this.
    of_order.erase(it);
  }
  for (const auto& [cns, m] : of_order)
    ADD_FAILURE() << m.count << " movements of an order that does not exist: " << cns;

  // Voucher numbers by sequence: one "EGRESO", or "EGRESO:BANK:BRANCH:ACCOUNT" per paying bank account.
  std::map<std::string, std::vector<long>> vouchers_of_sequence;
  std::map<std::string, std::vector<long>> cheques_of_account;
  std::map<std::string, long> last_of_sequence;
  for (const auto& r : rows_of(c, "SELECT NOMBRE, ULTIMO FROM SECUENCIA")) last_of_sequence[r[0]] = std::stol(r[1]);
  // Numbering is by bank account when sequences exist but none is the plain "EGRESO". With an
  // empty table the plain name is used, and vouchers found are then reported as having no
  // sequence.
  const bool by_account = !last_of_sequence.contains("EGRESO") && !last_of_sequence.empty();
  for (const auto& [cns, v] : state.posted) {
    std::string key = "EGRESO";
    if (by_account) {
      // Account "B1/CENTRO/100-1" gives the sequence name "EGRESO:B1:CENTRO:100-1".
      key = "EGRESO:" + v.bank_account;
      std::replace(key.begin(), key.end(), '/', ':');
    }
    vouchers_of_sequence[key].push_back(voucher_number(v.voucher));
    // Cheques are counted by bank account in both modes. std::stol throws when a posted order's
    // cheque does not begin with a number.
    cheques_of_account[v.bank_account].push_back(std::stol(v.cheque));
  }
  // A sequence without vouchers gets an empty list here and passes. The loop after it looks the
  // other way, for vouchers whose sequence has no row.
  for (const auto& [name, last] : last_of_sequence)
    expect_run_of_numbers(vouchers_of_sequence[name], last, "vouchers of sequence " + name);
  for (const auto& [name, numbers] : vouchers_of_sequence)
    EXPECT_TRUE(last_of_sequence.count(name))
        << numbers.size() << " vouchers of a sequence that does not exist: " << name;
  // Accounts that paid nothing are visited too; with no cheques their last number is not checked.
  for (const auto& r : rows_of(c, "SELECT BANCO || '/' || SUCURSAL || '/' || CTA_BCO, CHEQUE FROM BCT"))
    expect_run_of_numbers(cheques_of_account[r[0]], std::stol(r[1]), "cheques of bank account " + r[0]);
  // Every posted cheque is in the register, and the register holds no other.
  EXPECT_EQ(register_faults(c), std::vector<std::string>{});
  return state;
}

}  // namespace pgw52::test
