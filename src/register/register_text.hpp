// Texts of the cheque register as the listings and exports write them.
#pragma once

#include <string>
#include <string_view>

#include "data/fields.hpp"
#include "data/register_tables.hpp"

namespace pgw52 {

// One field of a delimited line (RFC 4180): quoted when it holds the
// delimiter, a double quote, CR or LF (or always), with its quotes doubled.
std::string delimited_field(std::string_view text, char delimiter = ',', bool always = false);

// An order's amount in cents, rounded to the nearest cent.
Int64 amount_cents(Real amount);
// Cents as units, `point` and two digits ("1234.50"); with no point, the cents alone ("123450").
std::string amount_text(Int64 cents, std::string_view point = ".");

// The paying account of a register row: bank, branch and account joined by "-" (UTF-8).
std::string account_text(const CHQ_Row& r);
// The date a register row's cheque carries as a day number; 0 when it holds no date.
Long issue_day(const CHQ_Row& r);

// A number that is 0 for "none" as a text: empty, or its digits.
std::string number_or_empty(Int64 n);

}  // namespace pgw52
