/*
 * Chooses one configuration file and remembers how it was chosen, so that the choice can be
 * explained to the user. A file named outright ends the search; otherwise the usual places are
 * tried in order and the first that exists wins. The environment comes in as a function, so the
 * choice does not depend on the real process.
 */
#include "config/config_search.hpp"
#include "platform/messages.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "config/options.hpp"

namespace fs = std::filesystem;

namespace pgw52::config {

Environment process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v || !*v) return std::nullopt;
    return std::string(v);
  };
}

ConfigChoice choose_config_file(const std::string& given, const Environment& env, const std::string& system_file) {
  ConfigChoice choice;
  if (!given.empty()) {
    // Whether this file exists is not checked here.
    choice.file = given;
    choice.named_by = "--config";
    return choice;
  }
  if (auto named = env("PGW52_CONFIG")) {
    std::error_code ec;
    // With the error code given, a path that cannot be examined counts as not existing instead of
    // throwing a filesystem error.
    if (!fs::exists(*named, ec))
      throw UsageError{trf("PGW52_CONFIG nombra un archivo de configuración que no existe: {}", *named)};
    choice.file = *named;
    choice.named_by = "PGW52_CONFIG";
    return choice;
  }
  std::vector<std::string> places;
  // A relative XDG_CONFIG_HOME is not to be used: the folder would depend on where the command runs.
  const auto xdg = env("XDG_CONFIG_HOME");
  // HOME is used only when XDG_CONFIG_HOME is unset or relative; with neither usable, the system
  // file is the only place left.
  if (xdg && fs::path(*xdg).is_absolute())
    places.push_back((fs::path(*xdg) / "pgw52" / "pgw52.toml").string());
  else if (auto home = env("HOME"))
    places.push_back((fs::path(*home) / ".config" / "pgw52" / "pgw52.toml").string());
  places.push_back(system_file);
  for (const std::string& place : places) {
    std::error_code ec;
    if (fs::exists(place, ec)) {
      choice.file = place;
      return choice;
    }
    choice.missing.push_back(place);
  }
  return choice;
}

std::string describe(const ConfigChoice& choice) {
  std::string missing;
  for (const std::string& m : choice.missing) missing += (missing.empty() ? "" : ", ") + m;
  if (choice.file.empty()) return trf("ningún archivo de configuración; no se encontró: {}", missing);
  std::string text = trf("archivo de configuración {}", choice.file);
  if (!choice.named_by.empty()) return text + " (" + choice.named_by + ")";
  // Places passed over are listed only for a file found by the search, which shows why a file
  // earlier in the order was not used.
  return missing.empty() ? text : text + trf("; no se encontró: {}", missing);
}

std::string config_file_to_read(const std::string& given, bool verbose) {
  const ConfigChoice choice = choose_config_file(given, process_environment());
  if (verbose) std::cerr << "pgw52: " << describe(choice) << "\n";
  return choice.file;
}

}  // namespace pgw52::config
