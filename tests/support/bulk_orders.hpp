// Many payment orders at once, for concurrency tests and benchmarks.
//
// fill_bulk_orders fills a database that holds the check run's schema and
// nothing else (pgw52 init without the sample company) with:
//  - `orders` individual payment orders OP-000001, OP-000002, ... of company
//    `company`, dated kBulkOrderDate, each with three detail lines paid by
//    cheque (payment form "CH") from one paying bank account, each line paying
//    its own invoice F-000001-1 ... with its own payable account
//    (23359501, 23359502, 23359503), so that a posted order has three debits
//    and one credit whatever the voucher settings;
//  - `suppliers` suppliers 800000001 ... reused round robin by the orders;
//  - `bank_accounts` paying bank accounts (bank Bn, branch CENTRO, account
//    100-n, ledger account 111005nn, last cheque 0) shared round robin;
//  - invoices settled by their order, and every third one only partly paid
//    (among them the first invoice of orders 3, 6, 9 ...);
//  - one access right: `user` may run the check run in `application`.
// With `posted` every order is already posted as a posting run with default
// settings would have left it: CONTABILIZADO = 1, voucher number n in CIG:N_CBTE
// and its four ledger movements in MCH, cheque numbers 1, 2, ... per bank
// account on its detail lines, each cheque in the register (CHQ) as the
// posting leaves it (run "bulk", check and notice output as none was made
// yet), and SECUENCIA and BCT:CHEQUE at the last numbers given, so that a
// later posting goes on without a gap.
//
// Everything is written in one transaction with batched prepared statements,
// through Connection, so it works the same on SQLite and PostgreSQL.
// Throws std::runtime_error (nothing written) when the database refuses.
#pragma once

#include <string>
#include <vector>

#include "services/connection.hpp"

namespace pgw52::test {

inline constexpr const char* kBulkOrderDate = "2026-12-15";

struct BulkSpec {
  int orders = 1000;
  int suppliers = 50;
  int bank_accounts = 2;
  bool posted = false;
  std::string company = "EMP01";
  std::string user = "tesorero";
  std::string application = "TESORERIA";
};

void fill_bulk_orders(Connection& c, const BulkSpec& bulk);

// The consecutive of bulk order n (from 1): "OP-000017".
std::string bulk_order_cns(int n);
// Bank account (from 0) that pays bulk order n: (n - 1) % bank_accounts.
int bulk_bank_account(int n, const BulkSpec& bulk);
// The selection of orders from..to (inclusive) as KIND:CNS entries: "N:OP-000001".
std::vector<std::string> bulk_selection(int from, int to);
// Writes a selection file for `pgw52 run --orders`: one KIND:CNS a line.
// Throws std::runtime_error when the file cannot be written.
void write_selection_file(const std::string& path, const std::vector<std::string>& selection);

}  // namespace pgw52::test
