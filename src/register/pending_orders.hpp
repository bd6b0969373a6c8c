// The payment orders of a company that wait to be paid: individual (CIG) and
// global (CIGT) orders not yet posted, with their supplier, date, amount and
// paying bank, in date order; and, when asked, the posted orders whose only
// cheque was voided and is not yet settled (neither reissued nor cancelled:
// `pgw52 cheque void --reissue` or `pgw52 cheque cancel` settles it, a run cannot).
#pragma once

#include <string>
#include <vector>

#include "data/fields.hpp"
#include "services/connection.hpp"

namespace pgw52 {

// One order waiting to be paid. Texts are UTF-8, as the database holds them.
struct PendingOrder {
  std::string kind;         // "N" individual order, "G" global order (QGCIG:TIPO)
  std::string cns;          // the order's consecutive (QGCIG:CNS)
  std::string supplier_id;  // IDTERCERO
  std::string supplier;     // the supplier's name; empty when the supplier is missing
  std::string date;         // "YYYY-MM-DD"
  double amount = 0;
  std::string bank;       // the paying bank of its detail lines (the run pays from the last line's bank)
  std::string bank_name;  // empty when the bank is missing
  Int64 void_cheque = 0;  // the void cheque that waits to be settled; 0 for an order not yet posted
};

// Which orders: a blank field does not narrow the list.
struct PendingFilter {
  std::string bank;              // only orders paid from this bank
  std::string until;             // only orders dated on or before this "YYYY-MM-DD"
  bool unsettled_voids = false;  // also the posted orders whose void cheque waits to be settled
};

// The company's orders not yet posted (every company's when `company` is empty); false with `error` set when the query
// fails.
bool pending_orders(Connection& c, const std::string& company, const PendingFilter& filter,
                    std::vector<PendingOrder>& orders, std::string& error);

}  // namespace pgw52
