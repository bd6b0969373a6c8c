// Detail loading: reads the order's detail lines, checks each one and
// gathers the payment description, the orders to settle, the cheque number
// and the bank data for posting.
#pragma once

#include "orders/order_context.hpp"

namespace pgw52 {

void CARGAR_DETALLE(OrderContext& ctx);

}  // namespace pgw52
