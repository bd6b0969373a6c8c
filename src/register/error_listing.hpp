// `pgw52 errors`: the lines a run wrote to the run error log (RRU), each with
// the order it is about, for people (an aligned table) or for programs (JSON:
// one array of objects run, user, at, kind, cns, message); and the short
// excerpt a run prints after its closing line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "data/records.hpp"
#include "register/cheque_listing.hpp"
#include "services/connection.hpp"

namespace pgw52 {

// The run whose lines the error log got last; empty when it holds none. False
// with `error` when the log cannot be read.
bool last_logged_run(Connection& c, std::string& run, std::string& error);

// The lines of run `run`, in the order they were written.
bool run_error_lines(Connection& c, const std::string& run, std::vector<RRU_Record>& lines, std::string& error);

// Table or Json.
void write_error_listing(const std::string& run, const std::vector<RRU_Record>& lines, ListingFormat format,
                         std::ostream& out);

// After a run's closing line: its first `shown` lines, one per line, and
// when there are more, the command that lists them all. Nothing when the run
// wrote none or its lines cannot be read (the closing line counts them).
void write_error_excerpt(Connection& c, const std::string& run, std::ostream& out, std::size_t shown = 10);

}  // namespace pgw52
