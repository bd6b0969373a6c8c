// Whether an order's amount can be paid by one check, decided before anything
// of the order is posted or printed.
#pragma once

#include "orders/order_context.hpp"

namespace pgw52 {

// An amount that a check can carry: rounded to whole units, at least 1 and
// at most MAX_CHECK_AMOUNT (the most the figures and the words can show).
bool payable_by_check(Real amount);

// Whether the current order (the CIG or CIGT record as fetched) can be paid
// by one check: its amount and every detail amount (ctx.detail_amounts_read)
// read as finite numbers stored as numbers, and its amount payable_by_check.
bool order_amount_valid(const OrderContext& ctx);

}  // namespace pgw52
