// `pgw52 cheque void|cancel` and `pgw52 reprint`: the commands that change a
// registered cheque or print it again. A check they print goes through a
// print-only run of its order (the page a posting run prints), with the
// output options of `pgw52 run`.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>

#include "config/options.hpp"

namespace pgw52::app {

class ChequeCommands {
 public:
  // `print_run` runs a print-only run with the options given (run_command).
  ChequeCommands(CLI::App& app, bool& verbose, std::function<int(config::RunRequest&)> print_run);

  // The exit status of the command given; none when another command was given.
  std::optional<int> run();

 private:
  int void_cheque(bool cancel);
  int reprint();
  void read_config(const std::string& given, CLI::App* command);
  void read_output_options();
  int print(std::vector<std::string> orders);

  bool& verbose_;
  std::function<int(config::RunRequest&)> print_run_;
  CLI::App* void_ = nullptr;
  CLI::App* cancel_ = nullptr;
  CLI::App* reprint_ = nullptr;
  config::RunRequest o_;
  std::string config_, destination_, print_text_;
  std::string bank_, branch_, account_, reason_;
  long long number_ = 0;
  bool reissue_ = false, pending_ = false;
  std::vector<std::string> orders_;
};

// Before a run: when the register of `db` holds cheques whose check was never
// printed, says so on standard error with the command that prints them.
// Silent when the database or its register cannot be read (the run says why).
void warn_pending_checks(const std::string& db);

}  // namespace pgw52::app
