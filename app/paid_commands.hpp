// The commands that close the loop with the bank: `pgw52 paid-import` reads
// the bank's paid items of one paying account into the cheque register,
// `pgw52 outstanding` lists the cheques not yet paid (or only the stale ones)
// and `pgw52 exceptions` lists the paid items that did not match, and
// resolves one. The import and the resolving need the access row
// "PGW52CONCILIA"; the listings only read.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace pgw52::app {

class PaidCommands {
 public:
  PaidCommands(CLI::App& app, bool& verbose);

  // The exit status of the command given; none when another command was given.
  // Usage and configuration errors throw UsageError.
  std::optional<int> run();

 private:
  int import();
  int outstanding();
  int exceptions();
  int resolve();
  void read_config(CLI::App* command, bool identity);

  bool& verbose_;
  CLI::App* import_ = nullptr;
  CLI::App* outstanding_ = nullptr;
  CLI::App* exceptions_ = nullptr;
  CLI::App* resolve_ = nullptr;
  std::string db_, config_, file_, user_, application_, company_;
  std::string bank_, branch_, account_, format_ = "table", as_of_, stale_;
  std::vector<std::string> files_;
  long stale_days_ = -1;  // from [register] stale_days; -1 = not read
  bool open_ = false;
  long long id_ = 0;
  std::string note_;
};

}  // namespace pgw52::app
