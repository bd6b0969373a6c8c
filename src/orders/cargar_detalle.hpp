// Detail loading: reads the order's detail lines, checks each one and
// gathers the payment description, the orders to settle, the cheque number
// and the bank data for posting.
#pragma once

#include <string>
#include <string_view>

#include "orders/order_context.hpp"

namespace pgw52 {

void CARGAR_DETALLE(OrderContext& ctx);

// The statement that reads the detail rows of an individual order, or of a
// global one, whose consecutive is `cns` (Windows-1252).
std::string detail_statement(bool individual, std::string_view cns);

}  // namespace pgw52
