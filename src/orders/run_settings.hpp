// The three settings that steer posting, read once before the first order.
#pragma once

#include "orders/order_context.hpp"

namespace pgw52 {

void LEER_AJUSTES_CONTABLES(DataModule& db, CTR_Block& CTR);

// For every order: the three settings into DTO, each as its low 8 bits.
void AJUSTES_A_DTO(const CTR_Block& CTR, DTO_Record& DTO);

}  // namespace pgw52
