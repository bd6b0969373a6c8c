// The order cycle's read-ahead: before a batch of selected orders is worked,
// their orders, detail rows and ledger movements and the invoices,
// suppliers, banks, branches, forms of payment, bank accounts and ledger
// accounts these name are read in bulk, a few statements for the whole
// batch, so that each order's transaction reads from the database only what
// it changes or must see as it is now.
#pragma once

#include <cstddef>

#include "orders/order_context.hpp"

namespace pgw52 {

// Orders read ahead at a time.
inline constexpr std::size_t kReadAheadBatch = 256;

// Reads ahead for the selected orders at positions `first` to `last` (from 1),
// in place of what was read ahead before.
void read_ahead_orders(OrderContext& ctx, std::size_t first, std::size_t last);

}  // namespace pgw52
