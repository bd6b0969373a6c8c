// `pgw52 cheques`: rows of the cheque register for people (an aligned table
// with totals) or for programs (JSON: one array with one object per cheque;
// CSV: a header line of the same keys, then one line per cheque).
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "data/records.hpp"

namespace pgw52 {

enum class ListingFormat { Table, Json, Csv };

// The keys of a cheque in JSON and CSV, in their order.
extern const std::vector<std::string> kChequeKeys;

// One cheque as JSON, with the keys of kChequeKeys in their order.
nlohmann::ordered_json cheque_object(const CHQ_Record& r);

void write_cheque_listing(const std::vector<CHQ_Record>& rows, ListingFormat format, std::ostream& out);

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
