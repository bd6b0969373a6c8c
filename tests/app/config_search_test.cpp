// Which configuration file a command reads without --config, and how a
// mistake in the file is told: file, line and column.
#include <gtest/gtest.h>

#include <map>

#include "app/sample_company.hpp"
#include "config/config_search.hpp"
#include "config/options.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

using config::choose_config_file;
using config::ConfigChoice;
using config::Environment;

// Gives the search an environment of chosen variables without changing the real one. A variable
// set to nothing comes back as an empty text and only an absent one as nullopt, so the two can be
// told apart.
Environment environment(const std::map<std::string, std::string>& vars) {
  // The lambda holds its own copy of the map, so it stays valid after the caller's map is gone.
  return [vars](const std::string& name) -> std::optional<std::string> {
    const auto v = vars.find(name);
    if (v == vars.end()) return std::nullopt;
    return v->second;
  };
}

TEST(Pgw52ConfigSearch, TheFirstFileThatExistsInTheUsualOrder) {
  test::TempDir dir;
  const std::string named = dir.file("named.toml"), xdg = dir.file("xdg"), home = dir.file("home"),
                    system = dir.file("etc-pgw52.toml");
  const std::string xdg_file = xdg + "/pgw52/pgw52.toml", home_file = home + "/.config/pgw52/pgw52.toml";
  // `expected` gives the file chosen, what named it (empty when the search found it) and the
  // places looked at in vain.
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> present;
    std::string given;  // --config
    ConfigChoice expected;
  };
  const std::map<std::string, std::string> all_vars{{"PGW52_CONFIG", named}, {"XDG_CONFIG_HOME", xdg}, {"HOME", home}};
  const std::map<std::string, std::string> no_named{{"XDG_CONFIG_HOME", xdg}, {"HOME", home}};
  const std::vector<std::string> everything{named, xdg_file, home_file, system};
  // Where every file exists, order alone decides. `given.toml` is never created and yet expected:
  // a name from `--config` is returned without a check that it exists. With XDG_CONFIG_HOME set
  // and nothing under it, the search goes on to the system file and reports only `xdg_file` as
  // missing; `home_file` exists in that case but is no candidate.
  const std::vector<Case> cases = {
      {"--config before everything",
       all_vars,
       everything,
       dir.file("given.toml"),
       {dir.file("given.toml"), "--config", {}}},
      {"PGW52_CONFIG before the search", all_vars, everything, "", {named, "PGW52_CONFIG", {}}},
      {"XDG_CONFIG_HOME first", no_named, everything, "", {xdg_file, "", {}}},
      {"XDG_CONFIG_HOME set: ~/.config is not looked at", no_named, {home_file, system}, "", {system, "", {xdg_file}}},
      {"~/.config without XDG_CONFIG_HOME", {{"HOME", home}}, everything, "", {home_file, "", {}}},
      {"a relative XDG_CONFIG_HOME counts as unset",
       {{"XDG_CONFIG_HOME", "xdg"}, {"HOME", home}},
       everything,
       "",
       {home_file, "", {}}},
      {"the machine's file last", no_named, {system}, "", {system, "", {xdg_file}}},
      {"no file anywhere", {{"HOME", home}}, {}, "", {"", "", {home_file, system}}},
      {"neither HOME nor XDG_CONFIG_HOME", {}, {system}, "", {system, "", {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, or a file left by the previous case could be found
    // instead.
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    for (const std::string& f : c.present) {
      fs::create_directories(fs::path(f).parent_path());
      write_text(f, "");
    }
    // The system file's path is an argument, so the test can use one in its own folder and not the
    // machine's.
    const ConfigChoice got = choose_config_file(c.given, environment(c.env), system);
    EXPECT_EQ(got.file, c.expected.file);
    EXPECT_EQ(got.named_by, c.expected.named_by);
    EXPECT_EQ(got.missing, c.expected.missing);
  }
}

// The file meant is never passed over for another one.
TEST(Pgw52ConfigSearch, PGW52_CONFIGNamingAMissingFileIsAUsageError) {
  test::TempDir dir;
  write_text(dir.file("etc-pgw52.toml"), "");
  // The system file exists, so a search that fell back from the missing name would return it
  // without an error and reach ADD_FAILURE.
  try {
    choose_config_file("", environment({{"PGW52_CONFIG", dir.file("gone.toml")}}), dir.file("etc-pgw52.toml"));
    ADD_FAILURE() << "a missing file was accepted";
  } catch (const config::UsageError& e) {
    EXPECT_NE(e.message.find(dir.file("gone.toml")), std::string::npos) << e.message;
  }
}

// A configuration that makes the run put its page list at `base`.wkv.
std::string settings_for(const SampleCompany& company, const std::string& base) {
  return "destination = \"MetaFile\"\ntmpfile = \"" + company.base(base) + "\"\n";
}

TEST(Pgw52ConfigSearch, TheRunReadsTheFileFoundAndVerboseSaysWhich) {
  SampleCompany company;
  const fs::path xdg = company.folder() / "xdg";
  fs::create_directories(xdg / "pgw52");
  const std::string xdg_file = (xdg / "pgw52" / "pgw52.toml").string(), named = company.base("named.toml"),
                    given = company.base("given.toml");
  // Each of the three files sets another `tmpfile`, so the name of the page list tells which file
  // the run obeyed, independently of what `--verbose` says.
  write_text(xdg_file, settings_for(company, "por_xdg"));
  write_text(named, settings_for(company, "por_variable"));
  write_text(given, settings_for(company, "por_opcion"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string base;  // where the run's output went
    std::string said;  // the --verbose line
  };
  // Each case adds a stronger source to those of the case before: the search alone, then
  // PGW52_CONFIG, then `--config`. The message names the source in brackets, except for a file
  // that the search found.
  const std::vector<Case> cases = {
      {"found under XDG_CONFIG_HOME (an empty PGW52_CONFIG counts as unset)",
       {},
       {{"XDG_CONFIG_HOME", xdg.string()}, {"PGW52_CONFIG", ""}},
       "por_xdg",
       "pgw52: archivo de configuración " + xdg_file + "\n"},
      {"PGW52_CONFIG before XDG_CONFIG_HOME",
       {},
       {{"XDG_CONFIG_HOME", xdg.string()}, {"PGW52_CONFIG", named}},
       "por_variable",
       "pgw52: archivo de configuración " + named + " (PGW52_CONFIG)\n"},
      {"--config before PGW52_CONFIG",
       {"--config", given},
       {{"XDG_CONFIG_HOME", xdg.string()}, {"PGW52_CONFIG", named}},
       "por_opcion",
       "pgw52: archivo de configuración " + given + " (--config)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--verbose", "N:OP-0001"});
    const Outcome o = company.run(args, c.env);
    ASSERT_EQ(o.status, 0) << o.err;
    // Only the first line is compared, its line break included. With no line break at all, npos +
    // 1 wraps to 0, and the empty text fails the comparison.
    EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), c.said);
    EXPECT_TRUE(fs::exists(company.base(c.base) + ".wkv"));
  }
  for (const char* base : {"por_xdg", "por_variable", "por_opcion"}) fs::remove(company.base(base) + ".wkv");

  // outbox send looks in the same places; with nothing under XDG_CONFIG_HOME it says so.
  const fs::path empty = company.folder() / "vacio";
  // The folder `vacio` is never made; the path below it must be told as the place where no file
  // was found.
  const Outcome none = run_pgw52({"outbox", "send", "--verbose", "--outbox", company.base("buzon")},
                                 {{"XDG_CONFIG_HOME", empty.string()}});
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(none.err.rfind("pgw52: ", 0), 0u) << none.err;
  EXPECT_NE(lines_of(none.err).at(0).find("no se encontró: " + (empty / "pgw52" / "pgw52.toml").string()),
            std::string::npos)
      << none.err;
}

TEST(Pgw52ConfigFileErrors, NameTheFileTheLineAndTheColumn) {
  struct Case {
    const char* name;
    std::string text;
    std::string at;    // LINE:COLUMN
    std::string said;  // the rest of the line, or a part of it
  };
  // Lines and columns count from 1. A bad value is placed at the value and an unknown key at the
  // key: in `copies = "dos"` nine characters come before the value, hence 1:10, while two blank
  // lines and two blanks before `destinaton` give 3:3. The missing value after `mode = ` is placed
  // just past its seven characters, at 2:8.
  const std::vector<Case> cases = {
      {"TOML syntax", "user = \"tesorero\"\nmode = \n", "2:8", "expected value"},
      {"a whole number as text", "copies = \"dos\"\n", "1:10",
       "la clave de configuración copies debe ser un número entero"},
      {"a number for a text in a table", "[mail]\noutbox = 5\n", "2:10",
       "la clave de configuración mail.outbox debe ser un texto"},
      {"a text for true or false", "landscape = \"si\"\n", "1:13",
       "la clave de configuración landscape debe ser true o false"},
      {"a word not allowed", "mode = \"posting\"\n", "1:8", "la clave de configuración mode debe ser post o print"},
      {"a number out of range", "copies = 0\n", "1:10", "la clave de configuración copies debe ir de 1 a 32767"},
      {"a wait of no seconds", "[mail]\ntimeout = 0\n", "2:11",
       "la clave de configuración mail.timeout debe ir de 1 a 3600 segundos"},
      {"a wait not in whole seconds", "[mail]\ntimeout = 1.5\n", "2:11",
       "la clave de configuración mail.timeout debe ser un número entero"},
      {"a key not known", "\n\n  destinaton = \"MetaFile\"\n", "3:3",
       "la clave de configuración destinaton no se conoce"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleCompany company;
    const std::string file = company.base("pgw52.toml");
    write_text(file, c.text);
    // Read as the file named by --config, and as the file found by the search.
    const Outcome given = company.run({"--config", file, "--tmpfile", company.base(), "N:OP-0001"});
    const Outcome found = company.run({"--tmpfile", company.base(), "N:OP-0001"}, {{"PGW52_CONFIG", file}});
    // Both ways of naming the file must give the same status, position and message.
    for (const Outcome& o : {given, found}) {
      EXPECT_EQ(o.status, 2);
      ASSERT_EQ(lines_of(o.err).size(), 1u) << o.err;
      // The colon and blank after the position close the column, so an expected 1:1 could not pass
      // for 1:10.
      EXPECT_EQ(o.err.rfind("pgw52: " + file + ":" + c.at + ": ", 0), 0u) << o.err;
      EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    }
    // Checked after both runs: neither may leave output behind, so a mistake in the file must stop
    // the run before it writes anything.
    EXPECT_EQ(files_below(company.folder()), (std::vector<std::string>{"empresa.db", "pgw52.toml"}));
  }
}

}  // namespace
}  // namespace pgw52::e2e
