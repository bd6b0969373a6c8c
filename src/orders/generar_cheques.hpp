// The order cycle: every selected order through a transaction of its own,
// from lookup to commit, print and notice, or to rollback.
#pragma once

#include "orders/order_context.hpp"

namespace pgw52 {

void GENERAR_CHEQUES(OrderContext& ctx);

// The fifteen files of each order's transaction.
inline constexpr std::initializer_list<File> kOrderFiles = {File::MCP, File::MCH,  File::SAC,  File::CBT,  File::CBTN,
                                                            File::CIG, File::CIGD, File::CIGH, File::CIGT, File::CIGN,
                                                            File::MBC, File::MBCD, File::BCT,  File::GCSP, File::GCSS};

}  // namespace pgw52
