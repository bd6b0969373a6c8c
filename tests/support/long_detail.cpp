/*
 * Stores fixed, wide values under the report's field names in a MapBinding, so that a page can be
 * measured with its fields full. Each call replaces the value already held under that name, so a
 * test that wants a different value for one field sets it after this call.
 */
#include "support/long_detail.hpp"

namespace pgw52::test {

// Long texts in every field of the check and the voucher.
void fill_long_detail(MapBinding& f) {
  const std::string name = "COMERCIALIZADORA INTERNACIONAL DE PRODUCTOS AGROINDUSTRIALES Y COMERCIALES";
  f.set("VLRNET", "* 999,999,999,999*");
  f.set("RPT:ANOPAG", "2026");
  f.set("RPT:MESPAG", "12");
  f.set("RPT:DIAPAG", "28");
  f.set("LOC:RAZONSOCIAL", "*** " + name + " **********");
  f.set("LOC:DSC_TERCERO", name);
  f.set("LOC:BENEFICIARIO", name);
  f.set("LOC:CUENTA_PRO", "AHORROS 0123-4567-8901-2345 - BANCO INTERNACIONAL DE COMERCIO EXTERIOR");
  f.set("LOC:BCO_DESCRIPCION", "BANCO INTERNACIONAL DE COMERCIO EX");
  f.set("LOC:N_CBTE", "2026-00000012345");
  f.set("LOC:N_CHEQUE", "0000000012345678");
  f.set("LOC:CBTE_CNT", "2026-00000012345 - 99");
  f.set("PRO:NIT", "900123456-7");
  f.set("CIGD:CTA_BCO", "0123-4567-8901-2345");
  f.set("CIG:USUARIO", "TESORERO_PRINCIPAL");
  for (int i = 1; i <= 3; ++i)
    f.set("LOC:DESCRIPCION2[" + std::to_string(i) + "]",
          "CANCELA FACTURAS NRO. FE-000123456, FE-000123457, FE-000123458, FE-000123459, FE-000123460, FE-0");
  for (int i = 1; i <= 2; ++i)
    f.set("LOC:OBSERVACIONES[" + std::to_string(i) + "]",
          "ENTREGAR EN LA PORTERIA PRINCIPAL DEL EDIFICIO ADMINISTRATIVO A NOMBRE DEL REPRESENTANTE LEGAL ANTE");
  for (int i = 1; i <= 18; ++i) {
    const std::string n = std::to_string(i);
    // The row number is appended to 13 digits, so rows 1 to 9 get 14-digit accounts and rows 10 to
    // 18 get 15 digits.
    f.set("LOC:CUENTA[" + n + "]", "2335950100000" + n);
    f.set("LOC:DCS_CUE[" + n + "]", "PROVEEDORES NACIONALES DE BIENES Y SERVICIOS");
    // Odd rows are large debits and even rows small credits: row 1 is 999999999.99 DB, row 2 is
    // 1001.5 CR. The two sides do not balance.
    f.set_number("LOC:VR_CUENTA[" + n + "]", i % 2 ? 999999999.99 : 1001.5);
    f.set("LOC:TIPO[" + n + "]", i % 2 ? "DB" : "CR");
  }
}

}  // namespace pgw52::test
