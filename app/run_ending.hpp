// How `pgw52 run` ends: the summary document where --summary asks for it, the
// closing line on standard error, and the exit status of the run's outcome.
#pragma once

#include <string>

#include "run/run_outcome.hpp"

namespace pgw52::app {

// Checks a --summary target before the run: "-" (standard output) or a file
// in a folder that exists and can be written (throws UsageError).
void check_summary_target(const std::string& target);

struct Closing {
  std::string destination;  // UTF-8
  std::string tmpfile;
  long error_log_lines = 0;  // lines really written to the run error log
};

// Writes the summary (if `summary_target` is not empty) and the closing line;
// returns the exit status.
int end_run(const RunOutcome& outcome, const Closing& closing, const std::string& summary_target);

}  // namespace pgw52::app
