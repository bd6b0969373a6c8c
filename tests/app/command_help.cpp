/*
 * Learns the tree of commands from the program itself by running it with --help. help_of runs one
 * command and has section_words cut its output into options and subcommands. every_command_help
 * starts at the bare program and appends the help of each subcommand to the vector it is walking,
 * so the walk goes level by level and ends when no help lists further subcommands.
 */
#include "app/command_help.hpp"

#include <sstream>
#include <stdexcept>

#include "app/pgw52_process.hpp"

namespace pgw52::e2e {
namespace {

// The first word of each entry of a help section ("Opciones:", "Subcomandos:").
std::vector<std::string> section_words(const std::string& help, const std::string& heading) {
  std::vector<std::string> words;
  std::istringstream in(help);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == heading) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    // A blank line or the next heading, which begins in the first column, ends the section, so
    // entries of a later section are not mixed in.
    if (line.empty() || line[0] != ' ') break;
    const auto start = line.find_first_not_of(' ');
    if (start != 2) continue;  // the wrapped rest of a description
    words.push_back(line.substr(start, line.find(' ', start) - start));
  }
  return words;
}

CommandHelp help_of(const std::string& command) {
  std::vector<std::string> args;
  std::istringstream words(command);
  for (std::string w; words >> w;) args.push_back(w);
  args.emplace_back("--help");
  const Outcome o = run_pgw52(args);
  if (o.status != 0 || o.out.empty()) throw std::runtime_error("pgw52 " + command + " --help failed: " + o.err);
  CommandHelp h{command, {}, section_words(o.out, "Subcomandos:")};
  for (const std::string& entry : section_words(o.out, "Opciones:")) {  // "-h,--help" names one option twice
    std::istringstream names(entry);
    for (std::string name; std::getline(names, name, ',');) h.options.push_back(name);
  }
  return h;
}

}  // namespace

std::vector<CommandHelp> every_command_help() {
  std::vector<CommandHelp> all{help_of("")};
  for (std::size_t i = 0; i < all.size(); ++i) {
    const CommandHelp parent = all[i];  // a copy: the vector grows below
    for (const std::string& sub : parent.subcommands)
      all.push_back(help_of(parent.command.empty() ? sub : parent.command + " " + sub));
  }
  return all;
}

}  // namespace pgw52::e2e
