// The summary of a run as one JSON document, for scripts: the run, every
// selected order with its outcome, the totals, the output files and the exit
// status. It holds no secret: the database is named by its kind only.
#pragma once

#include <string>

#include "run/run_outcome.hpp"

namespace pgw52 {

std::string summary_json(const RunOutcome& r);

}  // namespace pgw52
