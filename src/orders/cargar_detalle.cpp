/*
 * Reads the detail lines of one order, single or global, and gathers from them what the posting
 * and the cheque need. CARGAR_DETALLE runs the statement and takes row after row. row_is_sound
 * looks up each row's payment form, bank, branch and invoice, and gather then uses the records
 * those lookups left in the data module, so a row has to pass the checks first. A failure is
 * logged and sets LOC.ERROR, which the caller tests afterwards.
 */
#include "orders/cargar_detalle.hpp"

#include <cmath>
#include <string>

#include "services/fnsqlfmt.hpp"

namespace pgw52 {

// Sorting by order and then by invoice fixes the sequence of the description and decides which row
// comes first where gather keeps the first filled value.
std::string detail_statement(bool individual, std::string_view cns) {
  return std::string(individual ? "SELECT * FROM CIGD  WHERE CIGD.CNSCIG = "
                                : "SELECT * FROM CIGD  WHERE CIGD.CNSCIGT = ") +
         FNSQLFMT(cns) + " ORDER BY CIGD.CNSCIG,CIGD.CNSFCT";
}

namespace {

std::string order_detail_statement(OrderContext& ctx) {
  DataModule& db = ctx.db;
  return db.GLO.individual() ? detail_statement(true, db.CIG.CNSCIG.view())
                             : detail_statement(false, db.CIGT.CNSCIGT.view());
}

void refuse(OrderContext& ctx, const std::string& text) {
  log_error(ctx.db, text);
  ctx.LOC.ERROR = 1;
}

// Checks a to e of one row; false after logging the first that fails.
bool row_is_sound(OrderContext& ctx) {
  DataModule& db = ctx.db;
  const std::string forma(db.CIGD.FORMAPAGO.clipped().substr(0, 16));
  db.clear(File::FPF);
  db.FPF.CODIGO = forma;
  db.get(File::FPF);
  if (db.error_code() != kNoError) {
    refuse(ctx, "ERROR FORMA DE PAGO " + forma + " NO ENCONTRADA");
    return false;
  }
  if (upper_1252(db.FPF.TIPO.clipped()) != "C") {
    refuse(ctx, "ERROR FORMA DE PAGO " + forma + " NO ES CHEQUE");
    return false;
  }
  const std::string banco = db.CIGD.BANCO.str();
  db.clear(File::BCO);
  db.BCO.BANCO = banco;
  if (db.fetch(File::BCO) != kNoError) {
    refuse(ctx, "ERROR BANCO " + banco + " NO ENCONTRADO");
    return false;
  }
  db.clear(File::BCU);
  db.BCU.BANCO = db.CIGD.BANCO.view();
  db.BCU.SUCURSAL = db.CIGD.SUCURSAL.view();
  if (db.fetch(File::BCU) != kNoError) {
    refuse(ctx, "ERROR BANCO " + banco + " Y SUCURSAL " + db.CIGD.SUCURSAL.str() + " NO ENCONTRADO");
    return false;
  }
  db.clear(File::FCT);
  db.FCT.CNSFCT = db.CIGD.CNSFCT.clipped();
  if (db.fetch(File::FCT) != kNoError) {
    refuse(ctx, "ERROR COMPROMISO " + db.CIGD.COMPROMISO.str() + " NO ENCONTRADA");
    return false;
  }
  return true;
}

template <class Field, class Source>
void take_if_blank(Field& f, const Source& s) {
  if (f.blank()) f = s.view();
}

void gather(OrderContext& ctx) {
  DataModule& db = ctx.db;
  LOC_Record& LOC = ctx.LOC;
  // Only the first row picks the wording; later rows add just their number, as in CANCELA FACTURA
  // Nro.  101, 102.
  if (!LOC.DESCRIPCION.blank()) {
    LOC.DESCRIPCION = std::string(LOC.DESCRIPCION.clipped()) + ", " + std::string(db.FCT.N_FACTURA.view());
  } else {
    // Half a cent of floating-point residue still counts as settled.
    const bool settled = std::fabs(db.FCT.VR_TOTAL - db.FCT.ACUM_PAG) < 0.005;
    LOC.DESCRIPCION =
        std::string(settled ? "CANCELA FACTURA Nro.  " : "ABONO A FACTURA Nro.  ") + db.FCT.N_FACTURA.str();
  }
  const std::string_view cnscig = db.CIGD.CNSCIG.clipped();
  bool known = false;
  // A global order can have several rows of one order: rows for 7, 7 and 8 leave 7 and 8 in QCIG.
  for (const QCIG_Record& q : ctx.QCIG) known = known || q.CNSCIG.clipped() == cnscig;
  if (!known) {
    QCIG_Record q;
    q.CNSCIG = cnscig;
    ctx.QCIG.push_back(q);
  }
  // The first filled value wins, here and for the bank data below, so the caller has to reset LOC
  // and DTO between orders.
  if (LOC.N_CHEQUE.blank()) LOC.N_CHEQUE = db.CIGD.N_CHEQUE.view().substr(0, 16);
  take_if_blank(ctx.DTO.BANCO, db.CIGD.BANCO);
  take_if_blank(ctx.DTO.SUCURSAL, db.CIGD.SUCURSAL);
  take_if_blank(ctx.DTO.CTA_BCO, db.CIGD.CTA_BCO);
  take_if_blank(ctx.DTO.TABLACNS, db.CIGD.TABLACNS);
  if (ctx.DTO.EGRESOBCO.blank()) ctx.DTO.EGRESOBCO = db.FPF.TIPO.view().substr(0, 1);
}

}  // namespace

// LOC.ERROR is set on failure but not cleared here, so it has to be 0 on entry.
void CARGAR_DETALLE(OrderContext& ctx) {
  DataModule& db = ctx.db;
  ctx.LOC.FILTRADO.set_over(order_detail_statement(ctx));
  ctx.LOC.DESCRIPCION.clear();
  const std::string statement(ctx.LOC.FILTRADO.clipped());
  // Starts true and can only turn false in the loop, so an order without rows leaves it true.
  ctx.detail_amounts_read = true;
  db.exec_sql(File::CIGD, statement);
  if (db.error_code() != kNoError) {
    refuse(ctx, sql_error_line(db, statement));
    return;
  }
  while (db.next(File::CIGD) == kNoError) {
    // The order cycle refuses an order whose detail amount is no number (text, NULL, NaN...).
    if (!db.number_read(File::CIGD, "VALOR")) ctx.detail_amounts_read = false;
    // A failed row adds nothing, but the loop goes on, so each bad row gets its own log line.
    if (row_is_sound(ctx)) gather(ctx);
  }
  // Rows that stopped arriving through a database fault leave the order incomplete.
  if (db.error_code() == kDatabaseError) refuse(ctx, sql_error_line(db, statement));
}

}  // namespace pgw52
