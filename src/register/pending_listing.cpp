/*
 * Writes a list of pending orders to a stream in one of three forms, chosen in
 * write_pending_listing. The table and the JSON show each order, while the selection leaves out
 * those with a void cheque and so can be shorter than the list it came from. Amounts pass through
 * amount_cents first, so both the values shown and the total are made from whole cents.
 */
#include "register/pending_listing.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/messages.hpp"
#include "register/cheque_listing.hpp"
#include "register/register_text.hpp"

namespace pgw52 {
namespace {

void write_json(const std::vector<PendingOrder>& orders, std::ostream& out) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // A void_cheque of 0 stands for none and is written as null, which keeps it apart from a cheque
  // number. The keys come out in the order given here, as ordered_json keeps it.
  for (const PendingOrder& o : orders)
    list.push_back({{"kind", o.kind},
                    {"order", o.cns},
                    {"supplier_id", o.supplier_id},
                    {"supplier", o.supplier},
                    {"date", o.date},
                    {"amount", double(amount_cents(o.amount)) / 100},
                    {"bank", o.bank},
                    {"bank_name", o.bank_name},
                    {"void_cheque", o.void_cheque ? nlohmann::ordered_json(o.void_cheque) : nullptr}});
  out << list.dump(2) << "\n";
}

void write_table(const std::vector<PendingOrder>& orders, std::ostream& out) {
  const std::vector<TableColumn> columns = {
      {tr("Orden")},       {tr("Fecha")}, {tr("Tercero")},          {tr("Proveedor")},
      {tr("Valor"), true}, {tr("Banco")}, {tr("Nombre del banco")}, {tr("Estado")}};
  std::vector<std::vector<std::string>> cells;
  Int64 cents = 0;
  for (const PendingOrder& o : orders) {
    cells.push_back(
        {o.kind + ":" + o.cns, o.date, o.supplier_id, o.supplier, grouped_amount(amount_cents(o.amount)), o.bank,
         o.bank_name,
         o.void_cheque ? "cheque " + std::to_string(o.void_cheque) + " anulado sin resolver" : "por pagar"});
    // Summed from the cents the rows show and not from the raw doubles, so the total agrees with
    // its column. Orders with a void cheque count as well.
    cents += amount_cents(o.amount);
  }
  write_aligned_table(columns, cells, out);
  out << fmt::format("{:<9}{:>6}   {} {}\n", tr("Órdenes"), orders.size(), tr("Valor"), grouped_amount(cents));
}

}  // namespace

void write_pending_listing(const std::vector<PendingOrder>& orders, PendingFormat format, std::ostream& out) {
  switch (format) {
    case PendingFormat::Table: write_table(orders, out); break;
    case PendingFormat::Json: write_json(orders, out); break;
    case PendingFormat::Orders:
      // A run cannot settle an order whose cheque is void.
      for (const PendingOrder& o : orders)
        if (!o.void_cheque) out << o.kind << ":" << o.cns << "\n";
      break;
  }
}

}  // namespace pgw52
