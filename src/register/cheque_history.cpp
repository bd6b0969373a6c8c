/*
 * Gathers one cheque from up to three reads on the same four-column key (its register row, its
 * prints, the bank's payment) into a ChequeHistory, then writes that as one JSON object or as a
 * labelled block above a table of the prints. Both forms take the payment through cheque_json,
 * which looks it up in history.paid by the row's own columns, so row and map must belong to the
 * same cheque. The history is complete only after Found.
 */
#include "register/cheque_history.hpp"

#include <algorithm>

#include "platform/messages.hpp"
#include "register/register_text.hpp"
#include "services/plain_rows.hpp"

namespace pgw52 {
namespace {

// "2026-12-28 por 234,568.00" when the bank paid it.
std::string paid_text(const ChequeHistory& h) {
  const nlohmann::ordered_json o = cheque_json(h.row, h.paid);
  // With no payment in h.paid cheque_json gives an empty date, so this return must come before
  // begin() is dereferenced below.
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
  // ordered_json keeps insertion order, so the prints land after the keys of cheque_json; a cheque
  // without prints gives [] and not null.
  o["prints_detail"] = prints;
  out << o.dump(2) << "\n";
}

void write_table(const ChequeHistory& h, std::ostream& out) {
  const CHQ_Row& r = h.row;
  const std::pair<std::string, std::string> lines[] = {
      {tr("Cuenta"), account_text(r)},
      {tr("Cheque"), std::to_string(r.N_CHEQUE)},
      {tr("Comprobante"), r.N_CBTE},
      {tr("Orden"), r.TIPO + ":" + r.CNS},
      {tr("Fecha"), r.FECHA},
      {tr("Beneficiario"), r.BENEFICIARIO},
      {tr("Valor"), grouped_amount(r.VALOR)},
      {tr("Emitido el"), r.MOMENTO},
      {tr("Emitido por"), r.USUARIO},
      {tr("Identidad"), r.IDENTIDAD},
      {tr("Corrida"), r.CORRIDA},
      {tr("Estado"), r.ESTADO},
      {tr("Salida"), r.SALIDA_CHEQUE},
      {tr("Aviso"), r.SALIDA_AVISO},
      {tr("Impresiones"), std::to_string(r.IMPRESIONES)},
      {tr("Reemplaza"), number_or_empty(r.CHEQUE_ANTERIOR)},
      {tr("Reemplazado por"), number_or_empty(r.CHEQUE_NUEVO)},
      {tr("Motivo"), r.MOTIVO},
      {tr("Anulado por"), r.ANULADO_POR},
      {tr("Identidad anula"), r.ANULA_IDENTIDAD},
      {tr("Anulado el"), r.MOMENTO_ANULA},
      {tr("Reversión"), r.CBTE_REVERSA},
      {tr("Cobrado"), paid_text(h)},
  };
  std::size_t width = 0;
  for (const auto& [label, value] : lines) width = std::max(width, utf8_length(label));
  for (const auto& [label, value] : lines) {
    // The widest label gets two spaces after its colon and the rest are padded to the same column:
    // with a width of 15, "Cheque" (6) gets 15 + 2 - 6 = 11. The trimming cannot empty the line,
    // as it stops at the colon when the value is empty.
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
  std::vector<CHQ_Row> rows;
  history.prints.clear();
  if (!select_rows(c, where, key, rows, error)) return HistoryRead::Fault;
  // Prints are read only for a cheque the register holds; CORRIDA orders those with the same
  // MOMENTO.
  if (!rows.empty() && !select_rows(c, where + " ORDER BY MOMENTO, CORRIDA", key, history.prints, error))
    return HistoryRead::Fault;
  if (rows.empty()) return HistoryRead::Missing;
  history.row = rows.front();
  std::vector<CHQPAG_Row> paid;
  history.paid.clear();
  if (!select_rows(c, where, key, paid, error)) return HistoryRead::Fault;
  // One key for the one cheque: if several rows came back, the last one read would stay.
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
