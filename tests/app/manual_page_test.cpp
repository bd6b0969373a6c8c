// The manual page docs/pgw52.1 against the program: every option of every
// command's --help is described in that command's section and nothing else is,
// and the page renders without a warning.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/command_help.hpp"
#include "app/pgw52_process.hpp"

namespace pgw52::e2e {
namespace {

const std::string kPage = std::string(PGW52_SOURCE_DIR) + "/docs/pgw52.1";

// The roff source with its escapes for dashes and fonts taken out.
std::string plain(std::string line) {
  line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
  return std::regex_replace(line, std::regex(R"(\\-)"), "-");
}

// The options described in each section of the page: the names on the tag
// line of every .TP item. Sections are named by their heading: "OPTIONS" for
// the .SH of pgw52's own options, "pgw52 run" for a command's .SS.
std::map<std::string, std::set<std::string>> described_options() {
  std::map<std::string, std::set<std::string>> sections;
  std::istringstream in(file_text(kPage));
  std::string line, section;
  bool tag_line = false;
  const std::regex option(R"((?:^|[\s"])(--?[a-z][a-z-]*))");
  while (std::getline(in, line)) {
    line = plain(line);
    if (line.rfind(".SH ", 0) == 0 || line.rfind(".SS ", 0) == 0) {
      section = line.substr(4);
      sections[section];
      continue;
    }
    if (line == ".TP") {
      tag_line = true;
      continue;
    }
    if (!tag_line) continue;
    tag_line = false;
    for (std::sregex_iterator m(line.begin(), line.end(), option), end; m != end; ++m)
      sections[section].insert((*m)[1]);
  }
  return sections;
}

TEST(Pgw52ManualPage, DescribesEveryOptionOfEveryCommandAndNoOther) {
  const auto sections = described_options();
  std::vector<std::string> faults;
  for (const CommandHelp& help : every_command_help()) {
    std::set<std::string> options(help.options.begin(), help.options.end());
    if (!help.command.empty()) options.erase("-h"), options.erase("--help");  // told once, under OPTIONS
    if (options.empty() && !help.subcommands.empty()) continue;               // "outbox": only its subcommands
    const std::string name = help.command.empty() ? "OPTIONS" : "pgw52 " + help.command;
    const std::string where = "the section \"" + name + "\" of docs/pgw52.1";
    const auto section = sections.find(name);
    if (section == sections.end()) {
      faults.push_back(where + " is missing");
      continue;
    }
    for (const std::string& o : options)
      if (!section->second.contains(o))
        faults.push_back("`pgw52 " + help.command + (help.command.empty() ? "" : " ") + "--help` lists " + o +
                         ", which " + where + " does not describe");
    for (const std::string& o : section->second)
      if (!options.contains(o)) faults.push_back(where + " describes " + o + ", which the program does not have");
  }
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << "the manual page and the program disagree:" << all;
}

TEST(Pgw52ManualPage, RendersWithoutWarningsAndCarriesTheVersion) {
  const Outcome o = run_program("groff", {"-man", "-Tutf8", "-ww", "-z", kPage});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  const std::string page = file_text(kPage);
  EXPECT_NE(page.find("\n.TH PGW52 1 "), std::string::npos);
  EXPECT_NE(page.find("\"pgw52 " PGW52_VERSION "\""), std::string::npos) << "the .TH line names another version";
}

}  // namespace
}  // namespace pgw52::e2e
