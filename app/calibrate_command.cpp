#include "calibrate_command.hpp"

#include <filesystem>
#include <iostream>

#include "calibration_options.hpp"
#include "config_search.hpp"
#include "document/calibration_sheet.hpp"
#include "platform/printer.hpp"
#include "run/run_outcome.hpp"
#include "sheet_printing.hpp"

namespace pgw52::app {
namespace {

// The sheet that cannot be printed is output that did not land, as for a run.
constexpr int kPrinted = kExitCompleted, kNotPrinted = kExitFault;

std::string trial_flags(const CalibrateOptions& o) {
  std::string flags;
  if (o.offset_x) flags += "--offset-x " + std::to_string(*o.offset_x);
  if (o.offset_y) flags += std::string(flags.empty() ? "" : " ") + "--offset-y " + std::to_string(*o.offset_y);
  return flags;
}

}  // namespace

CLI::App* add_calibrate_command(CLI::App& app, CalibrateOptions& o, bool& verbose) {
  auto* c = app.add_subcommand("calibrate", "Print a calibration sheet: where a printer puts the check on its form");
  c->add_option("--printer", o.printer, "The printer to calibrate, as the print system names it")->required();
  c->add_option("--tmpfile", o.tmpfile, "Print the sheet into this file (a PDF) instead of to the printer");
  c->add_option("--offset-x", o.offset_x, "Trial offset to the right in thousandths of an inch (negative: left)")
      ->check(CLI::Range(-32767L, 32767L));
  c->add_option("--offset-y", o.offset_y, "Trial offset downwards in thousandths of an inch (negative: up)")
      ->check(CLI::Range(-32767L, 32767L));
  c->add_option("--config", o.config, "TOML configuration file")->check(CLI::ExistingFile);
  c->add_flag("--verbose", verbose, "Say which configuration file is read");
  return c;
}

int calibrate_command(const CalibrateOptions& o, bool verbose) {
  if (o.printer.empty()) throw UsageError{"--printer must name a printer"};
  if (!o.tmpfile.empty()) {
    std::filesystem::path folder = std::filesystem::path(o.tmpfile).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
      throw UsageError{"the folder of --tmpfile does not exist: " + folder.string()};
  }
  bool landscape = false;
  PrinterCalibrations calibrations;
  if (const std::string file = config_file_to_read(o.config, verbose); !file.empty()) {
    const Config cfg(file);
    cfg.require_known_keys(kConfigKeys);  // a run's configuration file serves here too
    landscape = cfg.flag("landscape").value_or(false);
    calibrations = read_calibrations(cfg, landscape);
  }
  SheetValues values{o.printer, calibrations.of(o.printer), std::nullopt};
  if (o.offset_x || o.offset_y) {
    PageCalibration trial = values.configured;
    if (o.offset_x) trial.offset_x = Long(*o.offset_x);
    if (o.offset_y) trial.offset_y = Long(*o.offset_y);
    if (const std::string why = check_report_off_paper(trial, landscape); !why.empty())
      throw UsageError{trial_flags(o) + " would push a control off the paper: " + why};
    values.trial = trial;
  }

  const CalibrationSheet sheet = calibration_sheet(values, FontLibrary::shared());
  Printer printer;
  printer.select(o.printer);
  if (!o.tmpfile.empty()) {
    printer.set_print_to_file(true);
    printer.set_print_file(o.tmpfile);
  }
  const PrintResult r = print_calibration_sheet(sheet, printer);
  if (!r.ok) {
    std::cerr << "pgw52: " << r.message << "\n";
    return kNotPrinted;
  }
  std::cout << "Hoja de calibracion de la impresora " << o.printer
            << (o.tmpfile.empty() ? " enviada, trabajo " + std::to_string(r.job_id) : " escrita en " + o.tmpfile)
            << "\n";
  return kPrinted;
}

}  // namespace pgw52::app
