/*
 * Prints a test sheet that shows where a printer places a check on its form, with its configured
 * calibration and, when trial offsets are given, a second set laid over it. Option parsing fills a
 * CalibrateOptions that the caller must keep alive until the command has read it. The flags, the
 * configuration and the trial offsets are checked before a printer is selected, so a refused
 * command prints nothing; a print that fails afterwards comes back as an exit status instead of an
 * exception.
 */
#include "calibrate_command.hpp"
#include "platform/messages.hpp"

#include <filesystem>
#include <iostream>

#include "config/calibration_options.hpp"
#include "cli_messages.hpp"
#include "config/config_search.hpp"
#include "document/calibration_sheet.hpp"
#include "document/check_report_layout.hpp"
#include "platform/printer.hpp"
#include "run/run_outcome.hpp"
#include "sheet_printing.hpp"

namespace pgw52::app {

using namespace pgw52::config;
namespace {

// The sheet that cannot be printed is output that did not land, as for a run.
constexpr int kPrinted = kExitCompleted, kNotPrinted = kExitFault;

// Puts the trial offsets back into the form of the command line, for an error message: 50 and -20
// give "--offset-x 50 --offset-y -20", and a lone vertical offset gets no leading space.
std::string trial_flags(const CalibrateOptions& o) {
  std::string flags;
  if (o.offset_x) flags += "--offset-x " + std::to_string(*o.offset_x);
  if (o.offset_y) flags += std::string(flags.empty() ? "" : " ") + "--offset-y " + std::to_string(*o.offset_y);
  return flags;
}

}  // namespace

CLI::App* add_calibrate_command(CLI::App& app, CalibrateOptions& o, bool& verbose) {
  auto* c = app.add_subcommand(
      "calibrate", tr("Imprime una hoja de calibración: dónde pone una impresora el cheque en su formulario"));
  c->add_option("--printer", o.printer, tr("La impresora a calibrar, como la nombra el sistema de impresión"))
      ->required();
  c->add_option("--tmpfile", o.tmpfile, tr("Imprime la hoja en este archivo (un PDF) en vez de en la impresora"));
  // The optional stays empty when the flag is absent, which keeps a trial of 0 distinct from no
  // trial at all.
  c->add_option("--offset-x", o.offset_x,
                tr("Desplazamiento de prueba a la derecha en milésimas de pulgada (negativo: a la izquierda)"))
      ->transform(decimal_number({-32767, 32767}));
  c->add_option("--offset-y", o.offset_y,
                tr("Desplazamiento de prueba hacia abajo en milésimas de pulgada (negativo: hacia arriba)"))
      ->transform(decimal_number({-32767, 32767}));
  c->add_option("--config", o.config, tr("Archivo de configuración TOML"))->check(CLI::ExistingFile);
  c->add_flag("--verbose", verbose, tr("Dice qué archivo de configuración se lee"));
  return c;
}

int calibrate_command(const CalibrateOptions& o, bool verbose) {
  if (o.printer.empty()) throw UsageError{tr("--printer debe nombrar una impresora")};
  if (!o.tmpfile.empty()) {
    // A bare name such as hoja.pdf has an empty parent path, meaning the current folder, and
    // passes. The error_code overload returns false instead of throwing, so an unreadable folder
    // ends in the same usage error.
    std::filesystem::path folder = std::filesystem::path(o.tmpfile).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
      throw UsageError{trf("no existe la carpeta de --tmpfile: {}", folder.string())};
  }
  bool landscape = false;
  PrinterCalibrations calibrations;
  if (const std::string file = config_file_to_read(o.config, verbose); !file.empty()) {
    const Config cfg(file);
    cfg.require_known_keys(kConfigKeys);  // a run's configuration file serves here too
    // Must be read before the calibrations, which are checked against the page's orientation.
    landscape = cfg.flag("landscape").value_or(false);
    calibrations = read_calibrations(cfg, landscape, check_report_off_paper);
  }
  SheetValues values{o.printer, calibrations.of(o.printer), std::nullopt};
  if (o.offset_x || o.offset_y) {
    // The trial starts from the configured values and replaces only the axis given: with 10 and 20
    // configured, --offset-x 50 tries 50 and 20, not 60 and 20.
    PageCalibration trial = values.configured;
    if (o.offset_x) trial.offset_x = Long(*o.offset_x);
    if (o.offset_y) trial.offset_y = Long(*o.offset_y);
    if (const std::string why = check_report_off_paper(trial, landscape); !why.empty())
      throw UsageError{trf("{} sacaría un control del papel: {}", trial_flags(o), why)};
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
  std::cout << (o.tmpfile.empty()
                    ? trf("pgw52: hoja de calibración de la impresora {} enviada, trabajo {}", o.printer, r.job_id)
                    : trf("pgw52: hoja de calibración de la impresora {} escrita en {}", o.printer, o.tmpfile))
            << "\n";
  return kPrinted;
}

}  // namespace pgw52::app
