// The built pgw52 command run on a pseudo-terminal, as a clerk at a terminal
// runs it: standard input, output and error are the terminal, `typed` is what
// the clerk types, and the screen is everything the command wrote there.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pgw52::e2e {

struct TerminalOutcome {
  int status = -1;     // exit status; -1 when the child ended by a signal or was killed
  std::string screen;  // standard output and error as the terminal showed them
};

// Runs `pgw52 args...` in the surroundings of Pgw52Process (no print server,
// no configuration file of the user, Spanish messages, no display), with
// `env` added; kills it after 60 seconds.
TerminalOutcome run_on_terminal(const std::vector<std::string>& args, const std::string& typed,
                                std::map<std::string, std::string> env = {});

}  // namespace pgw52::e2e
