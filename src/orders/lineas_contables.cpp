/*
 * Turns an order's ledger movements into the lines its voucher shows. Movements already in
 * ctx.QMCH are used as they are; when it is empty they are read from MCH. They are then sorted,
 * summed per account into ctx.QMCH1 and copied into the line arrays of LOC. The sort must come
 * before the grouping, because the groups keep the order in which their accounts first appear.
 */
#include "orders/lineas_contables.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "services/fnsqlfmt.hpp"

namespace pgw52 {

std::string movements_statement(std::string_view cns) {
  return "SELECT * FROM MCH WHERE MCH.MCPCNS = " + FNSQLFMT(cns);
}

namespace {

inline constexpr std::size_t kVoucherLines = 18;

void load_movements(OrderContext& ctx) {
  DataModule& db = ctx.db;
  const std::string_view cns = db.GLO.individual() ? db.CIG.CNSCIG.clipped() : db.CIGT.CNSCIGT.clipped();
  // The statement passes through LOC.FILTRADO and is read back, so what runs and what is logged is
  // the field's content.
  ctx.LOC.FILTRADO.set_over(movements_statement(cns));
  const std::string statement(ctx.LOC.FILTRADO.clipped());
  db.exec_sql(File::MCH, statement);
  if (db.error_code() == kNoError) {
    while (db.next(File::MCH) == kNoError) ctx.QMCH.push_back(db.MCH);
    if (db.error_code() != kDatabaseError) return;
    // The rows stopped through a fault: a voucher shows all its movements or none.
    ctx.QMCH.clear();
  }
  log_error(db, sql_error_line(db, statement));
}

void apply(QMCH1_Record& line, const QMCH_Record& m) {
  // A debit counts as positive and any type other than "DB" as negative: CR 100 and DB 30 on one
  // account give -70, shown as 70 "CR".
  if (m.TIPO.clipped() == "DB")
    line.VALOR += m.VALOR;
  else
    line.VALOR -= m.VALOR;
}

void group_by_account(OrderContext& ctx) {
  DataModule& db = ctx.db;
  std::unordered_map<std::string, std::size_t> by_account;
  for (const QMCH_Record& m : ctx.QMCH) {
    CStr<21> key;
    key = m.CUENTA.clipped();
    const std::string k(key.view());
    auto it = by_account.find(k);
    if (it != by_account.end()) {
      apply(ctx.QMCH1[it->second], m);
      continue;
    }
    QMCH1_Record line{};
    line.CUENTA.clear();
    line.NOMCUENTA.clear();
    db.clear(File::CUE);
    db.CUE.COMPANIA = m.COMPANIA.clipped();
    db.CUE.CUENTA = m.CUENTA.clipped();
    if (db.fetch(File::CUE) != kNoError) db.clear(File::CUE);
    // The first sorted movement names the voucher, unless CBTE_CNT already held text.
    if (ctx.LOC.CBTE_CNT.view().empty())
      ctx.LOC.CBTE_CNT = std::string(m.COMPROBANTE.clipped()) + " - " + std::string(m.DOCUMENTO.clipped());
    line.CUENTA = key.view();
    line.NOMCUENTA = db.CUE.NOMCUENTA.clipped();
    // The percentage is that of the group's first movement; later ones change only the value.
    line.PORCENTAJE = m.PORCENTAJE;
    apply(line, m);
    by_account.emplace(k, ctx.QMCH1.size());
    ctx.QMCH1.push_back(line);
  }
}

void fill_lines(OrderContext& ctx) {
  const std::size_t n = std::min(kVoucherLines, ctx.QMCH1.size());
  for (std::size_t i = 0; i < n; ++i) {
    const QMCH1_Record& line = ctx.QMCH1[i];
    ctx.LOC.CUENTA[i] = line.CUENTA.clipped();
    ctx.LOC.DCS_CUE[i] = line.NOMCUENTA.clipped();
    ctx.LOC.VR_CUENTA[i] = std::fabs(line.VALOR);
    // A group that nets to zero shows as "DB".
    ctx.LOC.TIPO[i] = line.VALOR < 0.0 ? "CR" : "DB";
  }
}

}  // namespace

void LINEAS_CONTABLES(OrderContext& ctx) {
  if (ctx.QMCH.empty()) load_movements(ctx);
  // Side first ("CR" before "DB"), then account; arrival order kept among equals.
  std::stable_sort(ctx.QMCH.begin(), ctx.QMCH.end(), [](const QMCH_Record& a, const QMCH_Record& b) {
    const int t = a.TIPO.view().compare(b.TIPO.view());
    if (t != 0) return t < 0;
    return a.CUENTA.view() < b.CUENTA.view();
  });
  group_by_account(ctx);
  fill_lines(ctx);
}

}  // namespace pgw52
