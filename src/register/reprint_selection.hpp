// Which posted orders `pgw52 reprint` prints again: every order whose
// registered cheque still waits for its check (or, for "Email", its notice),
// or the orders named, each refused when its cheque is void.
#pragma once

#include <string>
#include <vector>

#include "services/connection.hpp"

namespace pgw52 {

// KIND:CNS of every order with an "emitido" cheque whose check output (or,
// with `notices`, notice output) is "pendiente"; false with `error` when the
// register cannot be read.
bool pending_outputs(Connection& c, bool notices, std::vector<std::string>& orders, std::string& error);

enum class ReprintCheck { Ready, Refused, Fault };

// The orders `given` (KIND:CNS) when each has an "emitido" cheque; Refused
// with one line when one has none or only void ones.
ReprintCheck orders_to_reprint(Connection& c, const std::vector<std::string>& given, std::vector<std::string>& orders,
                               std::string& message);

// How many cheques of earlier runs wait for their check; -1 when unknown.
long long checks_pending(Connection& c);

}  // namespace pgw52
