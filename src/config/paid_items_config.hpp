// The layouts of `pgw52 paid-import` in the configuration file: the table
// [paid_items] describes the bank's paid-items file for every bank, a table
// [paid_items.bank.CODE] what differs for bank CODE. Every key may be left
// out; without any, the file is the default CSV layout.
#pragma once

#include <string>
#include <vector>

#include "register/paid_items.hpp"

namespace pgw52::config {

// The keys of [paid_items] and of each [paid_items.bank.CODE].
extern const std::vector<std::string> kPaidItemsKeys;
// The keys of each entry of the list `columns`.
extern const std::vector<std::string> kPaidItemsColumnKeys;

// The layout of the paid items of bank `bank`; `config_file` empty: the
// default layout. A mistake throws UsageError "FILE:LINE:COLUMN: ...".
PaidItemsLayout paid_items_layout(const std::string& config_file, const std::string& bank);

}  // namespace pgw52::config
