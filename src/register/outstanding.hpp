// `pgw52 outstanding`: the cheques the bank had not paid on a day, with their
// age in days from the date they carry, and totals per paying account; with
// a number of days, only the stale ones, older than that.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "register/cheque_listing.hpp"
#include "services/connection.hpp"

namespace pgw52 {

// Cheques older than this many days are stale unless configuration says otherwise.
inline constexpr long kDefaultStaleDays = 180;

struct OutstandingQuery {
  std::optional<std::string> bank, branch, account;  // UTF-8; none = every account
  Long as_of = 0;                                    // day number
  std::optional<long> stale_days;                    // only cheques older than this
};

struct OutstandingCheque {
  CHQ_Row row;
  long age_days = 0;
};

// Every cheque issued on or before the day and neither paid nor voided on or
// before it, by account and number; `paid` receives the paid items of the
// register. False with `error` when the register cannot be read.
bool read_outstanding(Connection& c, const OutstandingQuery& q, std::vector<OutstandingCheque>& rows, PaidItems& paid,
                      std::string& error);

// Every paid item of the register.
bool read_paid(Connection& c, PaidItems& paid, std::string& error);

// JSON and CSV: the keys of `cheques` and "age_days"; a table with the totals of each account.
void write_outstanding(const std::vector<OutstandingCheque>& rows, const PaidItems& paid, ListingFormat format,
                       std::ostream& out);

}  // namespace pgw52
