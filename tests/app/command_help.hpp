// What `pgw52 COMMAND --help` lists: the options and the subcommands of each
// command, for the checks that the manual page and the completion keep up.
#pragma once

#include <string>
#include <vector>

namespace pgw52::e2e {

struct CommandHelp {
  std::string command;                   // "" for pgw52 itself, "run", "outbox send"
  std::vector<std::string> options;      // "-h", "--help", "--db", ... in the order listed
  std::vector<std::string> subcommands;  // "init", "run", ...
};

// Every command of pgw52, from pgw52 itself down, each with its help.
std::vector<CommandHelp> every_command_help();

}  // namespace pgw52::e2e
