// The bank's paid-items file of one paying account: the cheques it paid, one
// line each with the cheque number, the paid date and the paid amount, read in
// a layout that configuration describes. The default layout is CSV (RFC 4180,
// UTF-8) with a line of column names, "cheque_number,paid_date,amount" (any
// further columns are passed over), dates YYYY-MM-DD and amounts with a point.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/fields.hpp"

namespace pgw52 {

enum class PaidField { ChequeNumber, PaidDate, Amount, Payee, Reference };

// The field of a column by its name in the configuration ("paid_date"), and back.
std::optional<PaidField> paid_field(std::string_view name);
std::string_view paid_field_name(PaidField f);
std::vector<std::string_view> paid_field_names();

struct PaidColumn {
  PaidField field = PaidField::ChequeNumber;
  std::string name;          // in the line of column names
  std::size_t position = 0;  // delimited, without column names: the field's place, from 1
  std::size_t start = 0;     // fixed: the first character, from 1
  std::size_t width = 0;     // fixed: characters
};

struct PaidItemsLayout {
  bool fixed = false;  // fixed widths; else delimited
  char delimiter = ',';
  char quote = '"';                                 // 0: fields are never quoted
  bool windows_1252 = false;                        // else UTF-8; widths count characters
  std::size_t header_lines = 1, trailer_lines = 0;  // lines passed over at the start and the end
  bool column_names = true;                         // the first header line names the columns (delimited only)
  std::vector<PaidColumn> columns;
  std::string date_format = "%Y-%m-%d";  // %Y %y %m %d and %%
  std::string decimal_point = ".";       // empty: the amount in cents
};

PaidItemsLayout default_paid_items_layout();

// Whether the layout can be read: "" when it can, else what is wrong.
std::string paid_layout_problem(const PaidItemsLayout& layout);

// One paid item as the file gives it; texts UTF-8.
struct PaidItem {
  Int64 number = 0;
  Long paid_date = 0;  // day number
  Int64 cents = 0;
  std::string payee, reference;
  long line = 0;  // of the file, from 1
};

// Every item of the file's text. False with `error` "FILE:LINE: reason"
// when a line does not read; then `items` is of no use.
bool read_paid_items(const PaidItemsLayout& layout, std::string_view text, const std::string& file,
                     std::vector<PaidItem>& items, std::string& error);

// The same for the file at `path`, read whole; `error` also when it cannot be read.
bool read_paid_items_file(const PaidItemsLayout& layout, const std::string& path, std::vector<PaidItem>& items,
                          std::string& error);

// A decimal amount, exactly, in cents: digits with at most two after `point`
// (none given: the digits are cents). False when it is not such a number.
bool parse_cents(std::string_view text, std::string_view point, Int64& cents);

// A date in a format of %Y %y %m %d; false when it is no such date.
bool parse_date(std::string_view text, std::string_view format, Long& day);

}  // namespace pgw52
