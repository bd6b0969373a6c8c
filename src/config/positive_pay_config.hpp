// The layouts of `pgw52 positive-pay` in the configuration file: the table
// [positive_pay] describes the file for every bank, a table
// [positive_pay.bank.CODE] what differs for the cheques of bank CODE. Every
// key may be left out; without any, the file is the default CSV layout.
#pragma once

#include <string>
#include <vector>

#include "register/positive_pay.hpp"

namespace pgw52::config {

// The keys of [positive_pay] and of each [positive_pay.bank.CODE].
extern const std::vector<std::string> kPositivePayKeys;
// The keys of each entry of the list `columns`.
extern const std::vector<std::string> kPositivePayColumnKeys;

// The layout for the cheques of bank `bank` (UTF-8); `config_file` empty:
// the default layout. Every table of the file is checked, those of other
// banks too; a mistake throws UsageError "FILE:LINE:COLUMN: ...".
PositivePayLayout positive_pay_layout(const std::string& config_file, const std::string& bank);

}  // namespace pgw52::config
