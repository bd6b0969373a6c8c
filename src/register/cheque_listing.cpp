/*
 * Turns register rows into JSON, CSV or an aligned table with totals. cheque_json is the common
 * source: the JSON listing writes its objects, the CSV line picks its values by key, and the table
 * takes the paid date from it. Amounts stay whole cents until they are written, and only the JSON
 * numbers pass through a double. The table writer, the grouping of amounts and the width count
 * also serve the history of a single cheque.
 */
#include "register/cheque_listing.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/messages.hpp"
#include "cheques/cheque_register.hpp"
#include "register/register_text.hpp"

namespace pgw52 {
namespace {

using Json = nlohmann::ordered_json;


}  // namespace

// The order of these assignments is the order of the JSON keys, while CSV follows kChequeKeys. A
// new field belongs in both: a key found only in the list makes at() throw in cheque_csv_line, and
// one found only here never reaches the CSV.
Json cheque_json(const CHQ_Row& r, const PaidItems& paid) {
  Json o;
  put_cheque_key(o, r);
  o["voucher"] = r.N_CBTE;
  o["kind"] = r.TIPO;
  o["order"] = r.CNS;
  o["payee"] = r.BENEFICIARIO;
  o["amount"] = double(r.VALOR) / 100.0;
  o["date"] = r.FECHA;
  o["state"] = r.ESTADO;
  o["check_output"] = r.SALIDA_CHEQUE;
  o["notice_output"] = r.SALIDA_AVISO;
  o["reissue_of"] = number_or_empty(r.CHEQUE_ANTERIOR);
  o["reissued_as"] = number_or_empty(r.CHEQUE_NUEVO);
  o["prints"] = r.IMPRESIONES;
  o["void_reason"] = r.MOTIVO;
  o["voided_by"] = r.ANULADO_POR;
  o["voided_identity"] = r.ANULA_IDENTIDAD;
  o["voided_at"] = r.MOMENTO_ANULA;
  o["reversal_voucher"] = r.CBTE_REVERSA;
  const auto item = paid.find({r.BANCO, r.SUCURSAL, r.CTA_BCO, r.N_CHEQUE});
  o["paid_date"] = item == paid.end() ? std::string() : iso_date(item->second.first);
  // Null, not 0, when there is no payment, so that a reader can tell it from a payment of zero.
  o["paid_amount"] = item == paid.end() ? Json() : Json(double(item->second.second) / 100.0);
  return o;
}

std::string cheque_csv_line(const CHQ_Row& r, const PaidItems& paid) {
  const Json o = cheque_json(r, paid);
  // Looked up again for the cents, since the object above holds the paid amount only as a double.
  const auto item = paid.find({r.BANCO, r.SUCURSAL, r.CTA_BCO, r.N_CHEQUE});
  std::string line;
  for (const std::string& key : kChequeKeys) {
    const Json& v = o.at(key);
    // Comparing addresses tells the first key from the rest, so the comma does not depend on
    // whether the text so far is empty: an empty first value still gets its separator.
    if (&key != &kChequeKeys.front()) line += ',';
    // The amounts from their cents, never from the number JSON holds.
    if (key == "amount")
      line += amount_text(r.VALOR);
    else if (key == "paid_amount")
      line += item == paid.end() ? std::string() : amount_text(item->second.second);
    else if (v.is_string())
      line += delimited_field(v.get<std::string>());
    else if (!v.is_null())
      line += v.dump();
  }
  return line;
}

namespace {

void write_json(const std::vector<CHQ_Row>& rows, const PaidItems& paid, std::ostream& out) {
  // Made an array from the start, so that no rows give [] and not null.
  Json all = Json::array();
  for (const CHQ_Row& r : rows) all.push_back(cheque_json(r, paid));
  out << all.dump(2) << "\n";
}

void write_csv(const std::vector<CHQ_Row>& rows, const PaidItems& paid, std::ostream& out) {
  std::string line;
  for (const std::string& k : kChequeKeys) line += (line.empty() ? "" : ",") + k;
  out << line << "\r\n";
  for (const CHQ_Row& r : rows) out << cheque_csv_line(r, paid) << "\r\n";
}

void write_table(const std::vector<CHQ_Row>& rows, const PaidItems& paid, std::ostream& out) {
  const std::vector<TableColumn> columns = {{tr("Cuenta")},
                                            {tr("Cheque"), true},
                                            {tr("Comprobante")},
                                            {tr("Orden")},
                                            {tr("Fecha")},
                                            {tr("Beneficiario")},
                                            {tr("Valor"), true},
                                            {tr("Estado")},
                                            {tr("Salida")},
                                            {tr("Aviso")},
                                            {tr("Impresiones"), true},
                                            {tr("Reemplaza"), true},
                                            {tr("Reemplazado por"), true},
                                            {tr("Motivo")},
                                            {tr("Anulado por")},
                                            {tr("Anulado el")},
                                            {tr("Reversión")},
                                            {tr("Cobrado")}};
  std::vector<std::vector<std::string>> cells;
  Int64 issued_cents = 0, void_cents = 0;
  std::size_t issued = 0, voided = 0;
  for (const CHQ_Row& r : rows) {
    // The cells follow the order of the columns above, one for each title; a column added to one
    // list must be added to the other at the same place.
    cells.push_back({account_text(r), std::to_string(r.N_CHEQUE), r.N_CBTE, r.TIPO + ":" + r.CNS, r.FECHA,
                     r.BENEFICIARIO, grouped_amount(r.VALOR), r.ESTADO, r.SALIDA_CHEQUE, r.SALIDA_AVISO,
                     std::to_string(r.IMPRESIONES), number_or_empty(r.CHEQUE_ANTERIOR), number_or_empty(r.CHEQUE_NUEVO),
                     r.MOTIVO, r.ANULADO_POR, r.MOMENTO_ANULA, r.CBTE_REVERSA,
                     cheque_json(r, paid).at("paid_date").get<std::string>()});
    // Any state other than kChequeVoid counts as issued, a paid cheque included.
    if (r.ESTADO == kChequeVoid)
      ++voided, void_cents += r.VALOR;
    else
      ++issued, issued_cents += r.VALOR;
  }
  write_aligned_table(columns, cells, out);
  const std::string issued_total = grouped_amount(issued_cents), void_total = grouped_amount(void_cents);
  // Both totals are padded to the longer one so that their decimals line up: beside "1,500.00"
  // (8), "0.00" gets four spaces in front.
  const std::size_t figures = std::max(utf8_length(issued_total), utf8_length(void_total));
  out << fmt::format("{:<9}{:>6}   {} {:>{}}\n", tr("Emitidos"), issued, tr("Valor"), issued_total, figures);
  out << fmt::format("{:<9}{:>6}   {} {:>{}}\n", tr("Anulados"), voided, tr("Valor"), void_total, figures);
}

}  // namespace

const std::vector<std::string> kChequeKeys = {
    "bank",        "branch",     "account",     "number",    "voucher",         "kind",          "order",
    "payee",       "amount",     "date",        "state",     "check_output",    "notice_output", "reissue_of",
    "reissued_as", "prints",     "void_reason", "voided_by", "voided_identity", "voided_at",     "reversal_voucher",
    "paid_date",   "paid_amount"};

// Cents as units grouped in threes and two decimals: "1,234,567.50".
std::string grouped_amount(Int64 cents) {
  const std::string plain = amount_text(cents);
  const std::size_t point = plain.find('.');
  std::string units = plain.substr(0, point), grouped;
  const bool negative = !units.empty() && units[0] == '-';
  // The sign is taken off before grouping, or -123456 would come out as "-,123,456".
  if (negative) units.erase(0, 1);
  for (std::size_t i = 0; i < units.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: for 123456750
    // cents the units are "1234567", with commas at i = 1 (6 left) and i = 4 (3 left), giving
    // "1,234,567" and then ".50".
    if (i > 0 && (units.size() - i) % 3 == 0) grouped += ',';
    grouped += units[i];
  }
  return (negative ? "-" : "") + grouped + plain.substr(point);
}

void write_aligned_table(const std::vector<TableColumn>& columns, const std::vector<std::vector<std::string>>& cells,
                         std::ostream& out) {
  std::vector<std::size_t> width;
  for (const TableColumn& c : columns) width.push_back(utf8_length(c.title));
  // Widths need every row before the first line is written. A row may have fewer cells than there
  // are columns but never more, as width is indexed without a check.
  for (const auto& row : cells)
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], utf8_length(row[i]));
  auto line = [&](const std::vector<std::string>& texts) {
    std::string l;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Cannot go below zero, which would wrap in an unsigned type, because width[i] is already
      // the largest length of its column, title included.
      const std::string pad(width[i] - utf8_length(texts[i]), ' ');
      l += (i ? "  " : "") + (columns[i].right ? pad + texts[i] : texts[i] + pad);
    }
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out << l << "\n";
  };
  std::vector<std::string> titles;
  for (const TableColumn& c : columns) titles.push_back(c.title);
  line(titles);
  // Two spaces between neighbours: widths 6, 4 and 8 give 2 * 2 + 18 = 22. At least one column is
  // required, or size() - 1 wraps.
  std::size_t total_width = 2 * (width.size() - 1);
  for (std::size_t w : width) total_width += w;
  out << std::string(total_width, '-') << "\n";
  for (const auto& row : cells) line(row);
  out << std::string(total_width, '-') << "\n";
}

std::size_t utf8_length(std::string_view text) {
  // Counts the bytes that are not continuation bytes (10xxxxxx): "Reversión" has 10 bytes and
  // counts 9. Padding by size() would shift the columns after an accented text.
  return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void write_cheque_listing(const std::vector<CHQ_Row>& rows, ListingFormat format, std::ostream& out,
                          const PaidItems& paid) {
  switch (format) {
    case ListingFormat::Table: write_table(rows, paid, out); break;
    case ListingFormat::Json: write_json(rows, paid, out); break;
    case ListingFormat::Csv: write_csv(rows, paid, out); break;
  }
}

std::pair<Long, Int64> paid_item(const CHQPAG_Row& p) {
  Long day = 0;
  // Set to 0 again on failure, so the result does not depend on what a failed parse leaves in day;
  // the amount is kept either way.
  if (!parse_iso_date(p.FECHA_COBRO, day)) day = 0;
  return {day, p.VALOR_COBRO};
}

}  // namespace pgw52
