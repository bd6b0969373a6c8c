/*
 * Works out which cheques were unpaid on a given day and writes them with their age and totals per
 * account. read_outstanding takes the register rows up to that day and drops those already voided
 * or paid by then, judging by the dates of those events and not only by the present state. The
 * paid items it loads on the way go back to the caller, who hands them to write_outstanding with
 * the rows.
 */
#include "register/outstanding.hpp"

#include <fmt/format.h>

#include "platform/messages.hpp"
#include "cheques/cheque_register.hpp"
#include "register/register_query.hpp"
#include "register/register_text.hpp"
#include "services/plain_rows.hpp"

namespace pgw52 {
namespace {

// The day a void took effect: the date MOMENTO_ANULA starts with.
Long void_day(const CHQ_Row& r) {
  // Day 0 stands for a void whose moment is too short to hold a date; read_outstanding then treats
  // the cheque as void on whatever day is asked.
  Long day = 0;
  if (r.MOMENTO_ANULA.size() >= 10) parse_iso_date(std::string_view(r.MOMENTO_ANULA).substr(0, 10), day);
  return day;
}

}  // namespace

// Entries are added by bank, branch, account and number without emptying `paid` first, so whatever
// the caller left in the map stays there.
bool read_paid(Connection& c, PaidItems& paid, std::string& error) {
  std::vector<CHQPAG_Row> rows;
  if (!select_rows(c, "", {}, rows, error)) return false;
  for (const CHQPAG_Row& p : rows) paid[{p.BANCO, p.SUCURSAL, p.CTA_BCO, p.N_CHEQUE}] = paid_item(p);
  return true;
}

bool read_outstanding(Connection& c, const OutstandingQuery& q, std::vector<OutstandingCheque>& rows, PaidItems& paid,
                      std::string& error) {
  RegisterQuery rq;
  rq.bank = q.bank;
  rq.branch = q.branch;
  rq.account = q.account;
  rq.to = q.as_of;
  std::vector<CHQ_Row> issued;
  if (!read_register(c, rq, issued, error) || !read_paid(c, paid, error)) return false;
  rows.clear();
  for (const CHQ_Row& r : issued) {
    if (r.ESTADO == kChequeVoid) {
      const Long voided = void_day(r);
      // A void on a later day did not count yet: with as_of 100, a cheque voided on day 101 is
      // still listed, while one voided on day 100 is not.
      if (voided == 0 || voided <= q.as_of) continue;
    }
    const auto item = paid.find({r.BANCO, r.SUCURSAL, r.CTA_BCO, r.N_CHEQUE});
    // The same rule for payment: a cheque paid after the day was still outstanding on it, even if
    // the register now has it as paid.
    if (item != paid.end() && item->second.first <= q.as_of) continue;
    const long age = long(q.as_of - issue_day(r));
    // The limit itself is not stale: with 180 days, a cheque of age 180 is left out and one of 181
    // is kept.
    if (q.stale_days && age <= *q.stale_days) continue;
    rows.push_back({r, age});
  }
  return true;
}

void write_outstanding(const std::vector<OutstandingCheque>& rows, const PaidItems& paid, ListingFormat format,
                       std::ostream& out) {
  if (format == ListingFormat::Json) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const OutstandingCheque& o : rows) {
      nlohmann::ordered_json j = cheque_json(o.row, paid);
      j["age_days"] = o.age_days;
      all.push_back(std::move(j));
    }
    out << all.dump(2) << "\n";
    return;
  }
  if (format == ListingFormat::Csv) {
    std::string line;
    for (const std::string& k : kChequeKeys) line += k + ",";
    out << line << "age_days\r\n";
    for (const OutstandingCheque& o : rows) out << cheque_csv_line(o.row, paid) << "," << o.age_days << "\r\n";
    return;
  }
  const std::vector<TableColumn> columns = {{"Cuenta"},      {"Cheque", true}, {"Fecha"},     {"Beneficiario"},
                                            {"Valor", true}, {"Estado"},       {"Días", true}};
  std::vector<std::vector<std::string>> cells;
  struct Total {
    std::string account;
    std::size_t count = 0;
    Int64 cents = 0;
  };
  std::vector<Total> totals;
  for (const OutstandingCheque& o : rows) {
    const CHQ_Row& r = o.row;
    const Int64 cents = r.VALOR;
    // The state shown is the present one, so a cheque voided after the day asked appears here as
    // void.
    cells.push_back({account_text(r), std::to_string(r.N_CHEQUE), r.FECHA, r.BENEFICIARIO, grouped_amount(cents),
                     r.ESTADO, std::to_string(o.age_days)});
    // A new total starts whenever the account differs from the row before, so the rows must come
    // grouped by account. The order A, A, B gives two totals, but A, B, A would give three.
    if (totals.empty() || totals.back().account != account_text(r)) totals.push_back({account_text(r)});
    ++totals.back().count;
    totals.back().cents += cents;
  }
  write_aligned_table(columns, cells, out);
  // Width is counted in characters, not bytes, because an accented letter takes two bytes in UTF-8
  // and would push the columns apart.
  std::size_t width = 0;
  for (const Total& t : totals) width = std::max(width, utf8_length(t.account));
  for (const Total& t : totals)
    out << fmt::format("{:<{}}  {:>6} {}   Valor {}\n", t.account, width, t.count,
                       t.count == 1 ? tr("cheque") : tr("cheques"), grouped_amount(t.cents));
  if (totals.empty()) out << tr("Ningún cheque sin cobrar") << "\n";
}

}  // namespace pgw52
