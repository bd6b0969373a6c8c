// The id of one check run: written with every cheque the run registers, so
// that the register tells which run issued, printed or notified it.
#pragma once

#include <string>

namespace pgw52 {

// A new id, different for every run: the local start time and a random part,
// "20261215-103107-4f2a9c1b".
std::string new_run_id();

}  // namespace pgw52
