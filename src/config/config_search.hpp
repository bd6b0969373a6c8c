// Which configuration file a command reads: the one of --config, else the
// first that exists of $PGW52_CONFIG, $XDG_CONFIG_HOME/pgw52/pgw52.toml
// (~/.config when XDG_CONFIG_HOME is unset) and /etc/pgw52/pgw52.toml.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pgw52::config {

inline constexpr const char* kSystemConfigFile = "/etc/pgw52/pgw52.toml";

struct ConfigChoice {
  std::string file;                  // the file to read; empty when there is none
  std::string named_by;              // "--config" or "PGW52_CONFIG"; empty when found by the search
  std::vector<std::string> missing;  // the places looked at, in order, where no file was
};

// The value of an environment variable; an empty value counts as unset.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment process_environment();

// Throws UsageError when PGW52_CONFIG names a file that does not exist: the
// file meant would otherwise be passed over for another one without a word.
ConfigChoice choose_config_file(const std::string& given, const Environment& env,
                                const std::string& system_file = kSystemConfigFile);

// The --verbose line that says which file was read (without the "pgw52: ").
std::string describe(const ConfigChoice& choice);

// The configuration file of this process's command (empty: none); with
// `verbose`, says on standard error which one it is.
std::string config_file_to_read(const std::string& given, bool verbose);

}  // namespace pgw52::config
