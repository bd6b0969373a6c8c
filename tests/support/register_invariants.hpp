// The cheque register against the postings, for the tests that post many
// orders at once or kill the runs that post them:
//  - every posted order (CIG posted with its own voucher, CIGT posted) has
//    exactly one "emitido" row, whose number is the cheque number on all its
//    detail lines, whose voucher is the order's and whose paying account is
//    one of its lines';
//  - every "emitido" row is the cheque of such a posted order;
//  - every row's state and output states are words the register knows.
#pragma once

#include <string>
#include <vector>

#include "services/connection.hpp"

namespace pgw52::test {

// One line per fault found; none when the register is true.
std::vector<std::string> register_faults(Connection& c);

}  // namespace pgw52::test
