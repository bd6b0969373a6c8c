// The run request: what `pgw52 run`, `pgw52 reprint`, `pgw52 cheque void
// --reissue` and the desktop ask of one check run. It is read from the flags
// and the configuration file, checked as a whole, and put into the run's
// working data (GLO, KVT) by the same routines for every front end, so that a
// setting means the same and is refused with the same message everywhere.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/calibration_options.hpp"
#include "config/options.hpp"
#include "data/globals.hpp"

namespace pgw52::config {

// Whether the command line gave the option `flag` ("--company"); the
// configuration file never overrides a flag that was given.
using FlagGiven = std::function<bool(const char* flag)>;

// The run's keys of the configuration file into `request`, where no flag
// gave them; the file named by its `orders` key is added to `orders_files`;
// the calibrations are checked with `off_paper`. Every key of the file must
// be known; a fault throws UsageError "FILE:LINE:COLUMN: ...".
void read_run_config(const Config& cfg, RunRequest& request, const FlagGiven& given,
                     std::vector<std::string>& orders_files, const OffPaper& off_paper);

// The checks of the request as a whole (mode, copies, mail transport, the
// output base name); the outbox, when none is named, becomes the folder
// beside the output base name. Throws UsageError.
void check_run_request(RunRequest& request);

// The run's working data from the request: the selection in GLO:QGCIG, the
// kind of run in GLO:STRING99 ("0" posting run, "1" print-only run), the
// company in GLO:CIAUSR and KVT's user, application, output base name,
// Disco printer, copies, orientation and font. Throws UsageError naming the
// option when a text holds a character the records cannot store or does not
// fit its field; nothing is half filled then.
void fill_run_data(const RunRequest& request, GLO_Globals& GLO, KVT_Settings& KVT);

// The destination word as the run compares it: trailing blanks never count,
// and it fits KVT:DESTINO; none when the request names no destination.
std::optional<std::string> run_destination(const RunRequest& request);

}  // namespace pgw52::config
