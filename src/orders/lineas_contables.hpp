// The voucher's accounting lines: the order's ledger movements grouped by
// account into at most eighteen debit and credit lines.
#pragma once

#include <string>
#include <string_view>

#include "orders/order_context.hpp"

namespace pgw52 {

void LINEAS_CONTABLES(OrderContext& ctx);

// The statement that reads the ledger movements of the voucher of order `cns` (Windows-1252).
std::string movements_statement(std::string_view cns);

}  // namespace pgw52
