// pgw52 calibrate: prints one calibration sheet for a printer, with its
// configured calibration or with trial offsets.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace pgw52::app {

struct CalibrateOptions {
  std::string printer;
  std::string tmpfile;  // print the sheet into this file instead of to the printer
  std::string config;
  std::optional<long> offset_x, offset_y;  // trial offsets
};

// Adds the subcommand and its options to the command line.
CLI::App* add_calibrate_command(CLI::App& app, CalibrateOptions& options, bool& verbose);

// Exit status 0 when the sheet was printed, 3 when the printer or the file
// could not take it; a usage or configuration error throws UsageError.
int calibrate_command(const CalibrateOptions& options, bool verbose);

}  // namespace pgw52::app
