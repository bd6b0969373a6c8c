/*
 * Collects the keys a batch of orders will need and hands them to the data module table by table.
 * The rows read add keys for the tables that follow: orders give suppliers, detail rows give
 * banks, branches, invoices and forms of payment, and movements, invoices and bank accounts give
 * ledger accounts. The calls must therefore keep an order in which a key list is complete before
 * its table is read.
 */
#include "orders/read_ahead.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "orders/cargar_detalle.hpp"
#include "orders/lineas_contables.hpp"

namespace pgw52 {
namespace {

using Keys = std::vector<std::vector<std::string>>;

template <class Record>
Record record_of(const void* bytes) {
  // Copied as bytes rather than cast, so the alignment of the row does not matter; Record must be
  // trivially copyable.
  Record r;
  std::memcpy(&r, bytes, sizeof r);
  return r;
}

}  // namespace

void read_ahead_orders(OrderContext& ctx, std::size_t first, std::size_t last) {
  DataModule& db = ctx.db;
  db.drop_read_ahead();
  // With IMPRIME "0" no movements are read ahead; the ledger accounts come from the invoices and
  // bank accounts instead.
  const bool posting = same_text(ctx.LOC.IMPRIME.view(), "0");
  Keys orders, global_orders;
  std::vector<DataModule::AheadStatement> details, global_details, movements;
  // Positions count from 1 and `last` may lie past the end of the queue: with 300 orders, 257 to
  // 512 stops at 300.
  for (std::size_t pos = first; pos <= last && pos <= db.GLO.QGCIG.size(); ++pos) {
    const QGCIG_Record& entry = db.GLO.QGCIG[pos - 1];
    const std::string K = entry.CNS.str();
    // The consecutive as the order's record holds it once found.
    decltype(CIG_Record::CNSCIG) cns;
    cns = K;
    // An order whose consecutive holds a NUL is left out of the read-ahead.
    if (cns.view().find('\0') != std::string_view::npos) continue;
    if (same_text(entry.TIPO.view(), "N")) {
      orders.push_back({K});
      details.push_back({detail_statement(true, cns.view()), std::string(cns.view())});
      if (!posting) movements.push_back({movements_statement(cns.clipped()), std::string(cns.clipped())});
    } else {
      global_orders.push_back({K});
      global_details.push_back({detail_statement(false, cns.view()), std::string(cns.view())});
      if (!posting) movements.push_back({movements_statement(cns.clipped()), std::string(cns.clipped())});
    }
  }

  Keys suppliers, banks, branches, invoices, forms, bank_accounts, accounts;
  const auto order_row = [&](const void* r) { suppliers.push_back({record_of<CIG_Record>(r).IDTERCERO.str()}); };
  db.read_ahead(File::CIG, orders, order_row);
  db.read_ahead(File::CIGT, global_orders,
                [&](const void* r) { suppliers.push_back({record_of<CIGT_Record>(r).IDTERCERO.str()}); });
  const auto detail_row = [&](const void* r) {
    const auto d = record_of<CIGD_Record>(r);
    forms.push_back({std::string(d.FORMAPAGO.clipped().substr(0, 16))});
    banks.push_back({d.BANCO.str()});
    branches.push_back({d.BANCO.str(), d.SUCURSAL.str()});
    invoices.push_back({d.CNSFCT.str()});
    if (posting) bank_accounts.push_back({d.BANCO.str(), d.SUCURSAL.str(), d.CTA_BCO.str()});
  };
  db.read_ahead_rows(File::CIGD, "CNSCIG", details, "CNSFCT", detail_row);
  db.read_ahead_rows(File::CIGD, "CNSCIGT", global_details, "CNSCIG, CNSFCT", detail_row);
  db.read_ahead_rows(File::MCH, "MCPCNS", movements, "MCPCNS", [&](const void* r) {
    const auto m = record_of<MCH_Record>(r);
    accounts.push_back({m.COMPANIA.str(), m.CUENTA.str()});
  });

  const std::string company = db.GLO.CIAUSR.str();
  db.read_ahead(File::PRO, suppliers, [&](const void* r) { banks.push_back({record_of<PRO_Record>(r).BANCO.str()}); });
  db.read_ahead(File::FPF, forms);
  db.read_ahead(File::BCU, branches);
  db.read_ahead(File::FCT, invoices, [&](const void* r) {
    if (posting) accounts.push_back({company, record_of<FCT_Record>(r).CUENTA.str()});
  });
  // The key list is empty unless posting, as only then do the detail rows add to it.
  db.read_ahead(File::BCT, bank_accounts, [&](const void* r) {
    accounts.push_back({company, record_of<BCT_Record>(r).CUENTA.str()});
  });
  // Read after CIGD and PRO, since rows of both name banks.
  db.read_ahead(File::BCO, banks);
  db.read_ahead(File::CUE, accounts);
}

}  // namespace pgw52
