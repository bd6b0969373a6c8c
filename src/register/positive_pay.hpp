// The positive-pay file of one paying account: the issue file that banks take
// to refuse forged or altered cheques, one line per cheque with its state at
// the export, written by one general writer in a layout that configuration
// describes. The default layout is CSV (RFC 4180, UTF-8 without a byte-order
// mark, CR LF after every line): account,cheque_number,issue_date,amount,payee,status.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/fields.hpp"
#include "data/register_tables.hpp"

namespace pgw52 {

enum class PayField {
  Account,  // bank, branch and account joined by "-"
  Bank,
  Branch,
  AccountNumber,  // the account alone
  ChequeNumber,
  IssueDate,  // the date the check prints
  Amount,
  Payee,   // as the check prints it; the one value cut to its column's width
  Status,  // issued or void
  Voucher,
  Text,  // a fixed text: the column's value
};

// The field of a column by its name in the configuration ("cheque_number"), and back.
std::optional<PayField> pay_field(std::string_view name);
std::string_view pay_field_name(PayField f);
std::vector<std::string_view> pay_field_names();

struct PayColumn {
  PayField field = PayField::Text;
  std::string name;       // in the line of column names
  std::size_t width = 0;  // characters; 0 = as long as the value (delimited layouts only)
  bool right = false;     // aligned right within the width
  char pad = ' ';         // fills the width
  std::string value;      // the text of a Text column
};

struct PositivePayLayout {
  bool fixed = false;  // fixed widths, one column after the other; else delimited
  char delimiter = ',';
  bool quote_always = false;  // else a field is quoted only when it must be
  std::string line_end = "\r\n";
  bool windows_1252 = false;  // else UTF-8; widths count characters
  bool column_names = true;   // a line of the columns' names before the cheques
  std::vector<PayColumn> columns;
  std::string date_format = "%Y-%m-%d";  // %Y %y %m %d and %%
  std::string decimal_point = ".";       // empty: the amount in cents
  std::string status_issued = "I", status_void = "V";
  // Lines before and after the cheques, empty for none. Each names values in
  // braces, with an optional format after a colon ("{count:06}", "{total:0>15}"):
  // count, total, issued_count, issued_total, void_count, void_total (amounts
  // as the amount column writes them), date (of the export), bank, branch,
  // account_number, account.
  std::string header, trailer;
};

PositivePayLayout default_positive_pay_layout();

// The columns of the default layout, each named after its field.
std::vector<PayColumn> default_pay_columns();

// Whether a date format is sound: "" when it is, else what is wrong.
std::string date_format_problem(std::string_view format);
// Whether a header or trailer line is sound: "" when it is, else what is wrong.
std::string line_template_problem(std::string_view line);
// Whether the layout as a whole can be written: "" when it can, else what is
// wrong, said of the layout ("is fixed and needs the width of column 2 (bank)").
std::string layout_problem(const PositivePayLayout& layout);

// The paying account of an export (UTF-8).
struct PayAccount {
  std::string bank, branch, account;
};

// The whole file for `rows` (register rows of that account, in cheque-number
// order). False with `error` naming the cheque when one of its values does
// not fit its column.
bool write_positive_pay(const PositivePayLayout& layout, const PayAccount& account, const std::vector<CHQ_Row>& rows,
                        Long export_date, std::string& text, std::string& error);

}  // namespace pgw52
