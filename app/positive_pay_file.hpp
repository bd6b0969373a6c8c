// Writes a positive-pay export into a file: the cheques of the request in the
// layout, the whole file on disk before an export with --new is remembered,
// and the file removed again when it cannot be remembered.
#pragma once

#include <cstddef>
#include <string>

#include "register/positive_pay.hpp"
#include "register/positive_pay_export.hpp"
#include "services/connection.hpp"

namespace pgw52::app {

enum class PayFileStatus { Written, BadLayout, Fault };

// `count` = the cheques the file holds. BadLayout when the layout cannot hold
// a value of a cheque, Fault when the register or the file fails; `error`
// then holds one line for the user (UTF-8) and no file is left.
PayFileStatus write_positive_pay_file(Connection& c, const PositivePayRequest& request, const PositivePayLayout& layout,
                                      const std::string& output, std::size_t& count, std::string& error);

}  // namespace pgw52::app
