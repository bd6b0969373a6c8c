// `pgw52 cheque show`: one registered cheque with its audit trail, read
// together: its register row (state, void, reissue links, a cancel's
// reversing voucher) and every output of its check, for people (a block of
// labelled lines and a table of the prints) or for programs (one JSON object:
// the keys of `pgw52 cheques` and `prints_detail`).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "data/register_tables.hpp"
#include "register/cheque_listing.hpp"
#include "services/connection.hpp"

namespace pgw52 {

struct ChequeHistory {
  CHQ_Row row;
  std::vector<CHQIMP_Row> prints;  // in the order they happened
  PaidItems paid;                  // the bank's payment of it, when it paid it
};

enum class HistoryRead { Found, Missing, Fault };

// The history of cheque `number` of the account (UTF-8). Missing when the
// register has no such cheque; Fault with `error` when it cannot be read.
HistoryRead read_cheque_history(Connection& c, const std::string& bank, const std::string& branch,
                                const std::string& account, Int64 number, ChequeHistory& history, std::string& error);

// Table or Json.
void write_cheque_history(const ChequeHistory& history, ListingFormat format, std::ostream& out);

}  // namespace pgw52
