/*
 * Reads one calibration per printer table, fills in what is left out (offset 0, scale 1) and
 * checks each value alone before the four are tried together against the report. Faults go to the
 * configuration's reject, which names the key or table concerned.
 */
#include "config/calibration_options.hpp"
#include "platform/messages.hpp"

#include <cmath>


namespace pgw52::config {
namespace {

constexpr long long kLargestOffset = 32767;

Long offset(const Config& cfg, const Config::Path& key) {
  const auto v = cfg.number(key);
  if (!v) return 0;
  // The range is tested on the wide value, before the conversion to Long could change it.
  if (*v < -kLargestOffset || *v > kLargestOffset) cfg.reject(key, tr("debe ir de -32767 a 32767"));
  return Long(*v);
}

double scale(const Config& cfg, const Config::Path& key) {
  const auto v = cfg.real(key);
  if (!v) return 1.0;
  // TOML allows inf and nan, and nan passes a plain `<= 0` test, hence the check for finite
  // values.
  if (!std::isfinite(*v) || *v <= 0) cfg.reject(key, tr("debe ser un número mayor que 0"));
  return *v;
}

}  // namespace

PrinterCalibrations read_calibrations(const Config& cfg, bool landscape, const OffPaper& off_paper) {
  PrinterCalibrations all;
  for (const std::string& printer : cfg.names_in({"calibration"})) {
    const Config::Path table{"calibration", printer};
    cfg.names_in(table);  // refuses a value that is not a table
    auto key = [&](const char* name) { return Config::Path{"calibration", printer, name}; };
    PageCalibration c;
    c.offset_x = offset(cfg, key("offset_x"));
    c.offset_y = offset(cfg, key("offset_y"));
    c.scale_x = scale(cfg, key("scale_x"));
    c.scale_y = scale(cfg, key("scale_y"));
    if (const std::string why = off_paper(c, landscape); !why.empty())
      cfg.reject(table, trf("sacaría un control del papel: {}", why));
    // A refused name differs from an earlier one only in case; the loop finds that entry to name
    // it in the message.
    if (!all.add(printer, c))
      for (const auto& [other, unused] : all.entries())
        if (same_text_nocase(other, printer))
          cfg.reject(table, trf("nombra la misma impresora que calibration.\"{}\" (mayúsculas y minúsculas no cuentan)",
                                other));
  }
  return all;
}

}  // namespace pgw52::config
