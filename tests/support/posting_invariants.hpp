// What a posting database must hold whatever happened to the runs that wrote
// it (killed, cut off from the database, several at once): the one checker
// of every test that ends runs in a hurry.
//
// Over the individual orders (CIG) and the ledger movements (MCH):
//  - a posted order (CONTABILIZADO = 1) has one voucher: movements with one
//    voucher number, one cheque number, one paying bank account and one user, at least
//    one debit and one credit, debits equal to credits; the order carries the
//    voucher number (N_CBTE) and each of its detail lines the cheque number;
//  - an order that is not posted has no movement, no voucher number and no
//    cheque number on its detail lines (orders as the bulk generator makes them);
//  - no movement belongs to an order that does not exist;
//  - the voucher numbers of each sequence (one "EGRESO", or one per paying
//    bank account) are unique and without gaps, ending at the sequence's last
//    number in SECUENCIA (a "YYYY-" prefix is not part of the number);
//  - the cheque numbers of each paying bank account are unique and without
//    gaps, ending at its last cheque number (BCT:CHEQUE);
//  - the cheque register holds exactly the posted cheques (register_faults).
// Each broken rule is one gtest failure naming the order or the number.
#pragma once

#include <map>
#include <set>
#include <string>

#include "services/connection.hpp"

namespace pgw52::test {

struct PostedVoucher {
  std::string voucher, cheque, bank_account;  // bank account as "BANK/BRANCH/ACCOUNT"
  std::string user;                           // MCH:USUARIO of its movements
  int movements = 0;
};

struct PostingState {
  std::map<std::string, PostedVoucher> posted;  // by order consecutive
  std::set<std::string> not_posted;
};

PostingState expect_posting_invariants(Connection& c);

}  // namespace pgw52::test
