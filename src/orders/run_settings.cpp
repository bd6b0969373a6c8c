/*
 * Loads the posting settings into CTR through LEERVSV, then copies them from there into an order's
 * DTO without asking the database again, so the load has to come first.
 */
#include "orders/run_settings.hpp"

#include "services/leervsv.hpp"

namespace pgw52 {

void LEER_AJUSTES_CONTABLES(DataModule& db, CTR_Block& CTR) {
  CTR.MODO_EGRESO = setting_number(LEERVSV(db, "CIG:NRO_EGRESO", 0, "Forma de generar nro egreso", "Numerica", "1"));
  CTR.CBTE_BCO = setting_number(
      LEERVSV(db, "MCH:Cbte_Bco", 0, "Contabilizar Egresos por Comporbante de Cuenta Bancaria", "Numerica", "0"));
  CTR.DETALLE =
      setting_number(LEERVSV(db, "Mch:Detalle", 0, "Detalle de Contabilizaci\xf3n por el Tercero", "Numerica", "0"));
}

void AJUSTES_A_DTO(const CTR_Block& CTR, DTO_Record& DTO) {
  // The mask drops the higher bits: 257 arrives as 1.
  DTO.GEN_EGRESO = Byte(CTR.MODO_EGRESO & 0xFF);
  DTO.EGRESO_BCO = Byte(CTR.CBTE_BCO & 0xFF);
  DTO.DETALLE = Byte(CTR.DETALLE & 0xFF);
}

}  // namespace pgw52
