/*
 * Empties the working record field by field; LOC_Record gives its numbers no initial values, so a
 * default-initialised record needs this call before ENTERS, NETO or VALOR is read.
 */
#include "data/working.hpp"

namespace pgw52 {

void LOC_Record::clear() {
  for (auto& l : OBSERVACIONES) l.clear();
  ENTERS = 0;
  N_CHEQUE.clear();
  BENEFICIARIO.clear();
  CBTE_CNT.clear();
  NETO = 0;
  DESCRIPCION.clear();
  FILTRADO.clear();
  RAZONSOCIAL.clear();
  N_CBTE.clear();
  VALOR = 0;
  ERROR = 0;
  IMPRIME.clear();
  for (auto& l : DESCRIPCION2) l.clear();
  CUENTA_PRO.clear();
  BCO_DESCRIPCION.clear();
  DSC_TERCERO.clear();
  for (auto& c : CUENTA) c.clear();
  VR_CUENTA.fill(0);
  for (auto& t : TIPO) t.clear();
  for (auto& d : DCS_CUE) d.clear();
}

}  // namespace pgw52
