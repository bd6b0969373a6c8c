// The voucher's accounting lines: the order's ledger movements grouped by
// account into at most eighteen debit and credit lines.
#pragma once

#include "orders/order_context.hpp"

namespace pgw52 {

void LINEAS_CONTABLES(OrderContext& ctx);

}  // namespace pgw52
