/*
 * Decides from the fetched CIG or CIGT record, and from the flag that CARGAR_DETALLE must have set
 * before, whether the order may go on to posting.
 */
#include "orders/check_amount.hpp"

#include <cmath>

#include "services/montoesc.hpp"

namespace pgw52 {

bool payable_by_check(Real amount) {
  // The limits apply after rounding: 0.4 becomes 0 and is refused.
  const Real units = round_units(amount);
  return std::isfinite(units) && units >= 1 && units <= MAX_CHECK_AMOUNT;
}

bool order_amount_valid(const OrderContext& ctx) {
  const DataModule& db = ctx.db;
  const bool individual = db.GLO.individual();
  const File order = individual ? File::CIG : File::CIGT;
  const Real amount = individual ? Real(db.CIG.VALOR) : Real(db.CIGT.VALOR);
  return ctx.detail_amounts_read && db.number_read(order, "VALOR") && payable_by_check(amount);
}

}  // namespace pgw52
