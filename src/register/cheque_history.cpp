#include "register/cheque_history.hpp"

#include <algorithm>

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "register/register_text.hpp"
#include "services/plain_rows.hpp"
#include "services/record_rows.hpp"

namespace pgw52 {
namespace {

// "2026-12-28 por 234,568.00" when the bank paid it.
std::string paid_text(const ChequeHistory& h) {
  const nlohmann::ordered_json o = cheque_json(h.row, h.paid);
  if (o.at("paid_date").get<std::string>().empty()) return {};
  return trf("{} por {}", o.at("paid_date").get<std::string>(), grouped_amount(h.paid.begin()->second.second));
}

void write_json(const ChequeHistory& h, std::ostream& out) {
  nlohmann::ordered_json o = cheque_json(h.row, h.paid);
  nlohmann::ordered_json prints = nlohmann::ordered_json::array();
  for (const CHQIMP_Row& p : h.prints)
    prints.push_back({{"run", p.CORRIDA},
                      {"user", p.USUARIO},
                      {"identity", p.IDENTIDAD},
                      {"at", p.MOMENTO},
                      {"destination", p.DESTINO}});
  o["prints_detail"] = prints;
  out << o.dump(2) << "\n";
}

void write_table(const ChequeHistory& h, std::ostream& out) {
  const CHQ_Record& r = h.row;
  const std::pair<std::string, std::string> lines[] = {
      {tr("Cuenta"), account_text(r)},
      {tr("Cheque"), std::to_string(r.N_CHEQUE.get())},
      {tr("Comprobante"), field_utf8(r.N_CBTE.view())},
      {tr("Orden"), field_utf8(r.TIPO.view()) + ":" + field_utf8(r.CNS.view())},
      {tr("Fecha"), iso_date(r.FECHA)},
      {tr("Beneficiario"), field_utf8(r.BENEFICIARIO.view())},
      {tr("Valor"), grouped_amount(amount_cents(r.VALOR))},
      {tr("Emitido el"), field_utf8(r.MOMENTO.view())},
      {tr("Emitido por"), field_utf8(r.USUARIO.view())},
      {tr("Identidad"), field_utf8(r.IDENTIDAD.view())},
      {tr("Corrida"), field_utf8(r.CORRIDA.view())},
      {tr("Estado"), field_utf8(r.ESTADO.view())},
      {tr("Salida"), field_utf8(r.SALIDA_CHEQUE.view())},
      {tr("Aviso"), field_utf8(r.SALIDA_AVISO.view())},
      {tr("Impresiones"), std::to_string(r.IMPRESIONES.get())},
      {tr("Reemplaza"), number_or_empty(r.CHEQUE_ANTERIOR.get())},
      {tr("Reemplazado por"), number_or_empty(r.CHEQUE_NUEVO.get())},
      {tr("Motivo"), field_utf8(r.MOTIVO.view())},
      {tr("Anulado por"), field_utf8(r.ANULADO_POR.view())},
      {tr("Identidad anula"), field_utf8(r.ANULA_IDENTIDAD.view())},
      {tr("Anulado el"), field_utf8(r.MOMENTO_ANULA.view())},
      {tr("Reversión"), field_utf8(r.CBTE_REVERSA.view())},
      {tr("Cobrado"), paid_text(h)},
  };
  std::size_t width = 0;
  for (const auto& [label, value] : lines) width = std::max(width, utf8_length(label));
  for (const auto& [label, value] : lines) {
    std::string line = label + ":" + std::string(width + 2 - utf8_length(label), ' ') + value;
    while (line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
  out << "\n";
  std::vector<std::vector<std::string>> cells;
  for (const CHQIMP_Row& p : h.prints) cells.push_back({p.MOMENTO, p.USUARIO, p.IDENTIDAD, p.DESTINO, p.CORRIDA});
  write_aligned_table({{tr("Impreso el")}, {tr("Usuario")}, {tr("Identidad")}, {tr("Destino")}, {tr("Corrida")}}, cells,
                      out);
}

}  // namespace

HistoryRead read_cheque_history(Connection& c, const std::string& bank, const std::string& branch,
                                const std::string& account, Int64 number, ChequeHistory& history, std::string& error) {
  const std::string where = "WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ? AND N_CHEQUE = ?";
  const std::vector<SqlValue> key = {bank, branch, account, number};
  std::vector<CHQ_Record> rows;
  history.prints.clear();
  if (!select_records(c, File::CHQ, where, key, rows, error)) return HistoryRead::Fault;
  if (!rows.empty() && !select_rows(c, where + " ORDER BY MOMENTO, CORRIDA", key, history.prints, error))
    return HistoryRead::Fault;
  if (rows.empty()) return HistoryRead::Missing;
  history.row = rows.front();
  std::vector<CHQPAG_Row> paid;
  history.paid.clear();
  if (!select_rows(c, where, key, paid, error)) return HistoryRead::Fault;
  for (const CHQPAG_Row& p : paid) history.paid[{bank, branch, account, number}] = paid_item(p);
  return HistoryRead::Found;
}

void write_cheque_history(const ChequeHistory& history, ListingFormat format, std::ostream& out) {
  if (format == ListingFormat::Json)
    write_json(history, out);
  else
    write_table(history, out);
}

}  // namespace pgw52
