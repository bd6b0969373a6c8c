// `pgw52 pending`: the orders waiting to be paid for people (an aligned table
// with totals), for programs (JSON: one array, one object per order) or as a
// selection (one KIND:CNS a line, ready for `pgw52 run --orders`). An order
// whose void cheque waits to be settled is marked (table: its state; JSON:
// "void_cheque") and is no selection for a run.
#pragma once

#include <ostream>
#include <vector>

#include "register/pending_orders.hpp"

namespace pgw52 {

enum class PendingFormat { Table, Json, Orders };

void write_pending_listing(const std::vector<PendingOrder>& orders, PendingFormat format, std::ostream& out);

}  // namespace pgw52
