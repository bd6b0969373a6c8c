// Writes a positive-pay export into a file or onto a stream. The file is
// written whole under a hidden temporary name in its folder and given its
// name only when complete; an export with --new never replaces a file, is
// remembered in the transaction that holds the account against other exports
// with --new, and that transaction commits right after the file has its name
// on disk. An export alone in the folder first removes the hidden files that
// exports killed there left.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "register/positive_pay.hpp"
#include "register/positive_pay_export.hpp"
#include "services/connection.hpp"

namespace pgw52::app {

enum class PayFileStatus {
  Written,
  NoAccount,  // the account is not in the bank accounts: a refusal
  BadLayout,  // the layout cannot hold a value of a cheque: a usage error
  Busy,       // another export with --new of the account is under way
  Exists,     // an export with --new found its file already there
  Fault,      // the register, the file or the stream failed
};

// `count` = the cheques the file holds. Unless Written, `error` holds one line
// for the user (UTF-8) and no file that was there before is changed; no file
// of the export is left, but for a commit that failed once the file had its
// name (the line says so).
PayFileStatus write_positive_pay_file(Connection& c, const PositivePayRequest& request, const PositivePayLayout& layout,
                                      const std::string& output, std::size_t& count, std::string& error);

// The same onto `out` (standard output), flushed before the export is remembered.
PayFileStatus write_positive_pay_stream(Connection& c, const PositivePayRequest& request,
                                        const PositivePayLayout& layout, std::ostream& out, std::size_t& count,
                                        std::string& error);

}  // namespace pgw52::app
