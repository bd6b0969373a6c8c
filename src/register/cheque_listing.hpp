// `pgw52 cheques`: rows of the cheque register for people (an aligned table
// with totals) or for programs (JSON: one array with one object per cheque;
// CSV: a header line of the same keys, then one line per cheque).
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "data/fields.hpp"
#include "data/register_tables.hpp"

namespace pgw52 {

enum class ListingFormat { Table, Json, Csv };

// The keys of a cheque in JSON and CSV, in their order.
extern const std::vector<std::string> kChequeKeys;

// The paid date and amount (cents) of the paid cheques, by bank, branch, account (UTF-8) and number.
using PaidItems = std::map<std::tuple<std::string, std::string, std::string, Int64>, std::pair<Long, Int64>>;
// The paid date (0 when it is no date) and amount of a paid item of the register.
std::pair<Long, Int64> paid_item(const CHQPAG_Row& p);

void write_cheque_listing(const std::vector<CHQ_Row>& rows, ListingFormat format, std::ostream& out,
                          const PaidItems& paid = {});

// One cheque as JSON and CSV show it, with the keys of kChequeKeys.
// The key of a cheque (its account and number) as every listing's JSON gives it.
template <class Row>
void put_cheque_key(nlohmann::ordered_json& o, const Row& r) {
  o["bank"] = r.BANCO;
  o["branch"] = r.SUCURSAL;
  o["account"] = r.CTA_BCO;
  o["number"] = std::to_string(r.N_CHEQUE);
}
nlohmann::ordered_json cheque_json(const CHQ_Row& r, const PaidItems& paid);
// One cheque as a CSV line without its line end: the values of cheque_json
// in the order of kChequeKeys, its amounts written from their cents.
std::string cheque_csv_line(const CHQ_Row& r, const PaidItems& paid);

// Cents as units grouped in threes and two decimals: "1,234,567.50".
std::string grouped_amount(Int64 cents);

// An aligned table for people: the titles, a rule, one line per row, a rule.
struct TableColumn {
  std::string title;
  bool right = false;  // figures are aligned right
};
void write_aligned_table(const std::vector<TableColumn>& columns, const std::vector<std::vector<std::string>>& cells,
                         std::ostream& out);

// Characters of a UTF-8 text (its code points), as a table counts its width.
std::size_t utf8_length(std::string_view text);

}  // namespace pgw52
