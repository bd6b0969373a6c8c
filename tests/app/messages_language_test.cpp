// The program's own messages come in Spanish, and in English under an English
// locale; the command line parser's own words follow the same language.
#include <gtest/gtest.h>

#include <sstream>

#include "app/sample_company.hpp"

namespace pgw52::e2e {
namespace {

const std::map<std::string, std::string> kEnglish = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "en"}};

std::vector<std::string> lines_in(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether some line of `text` starts with `start`.
bool has_line_starting(const std::string& text, const std::string& start) {
  for (const std::string& line : lines_in(text))
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

TEST(Pgw52Messages, SpanishByDefaultAndEnglishUnderAnEnglishLocale) {
  SampleCompany company;
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after `pgw52`; a run of the sample company when it starts with "run"
    bool on_stdout;
    std::string spanish, english;
  };
  const std::vector<Case> cases = {
      {"a usage error",
       {"run", "--font", "Arial"},
       false,
       "pgw52: --font mal formada 'Arial': se esperaba LETRA,TAMAÑO,COLOR,ESTILO",
       "pgw52: malformed --font 'Arial': expected FACE,SIZE,COLOR,STYLE"},
      {"a parse error of the option parser",
       {"run", "--copies", "0"},
       false,
       "pgw52: --copies: '0' no es un número entero de 1 a 32767",
       "pgw52: --copies: '0' is not a whole number from 1 to 32767"},
      {"an option not known",
       {"cheques", "--bogus"},
       false,
       "pgw52: argumentos no esperados: --bogus",
       "pgw52: arguments not expected: --bogus"},
      {"the help's usage line",
       {"--help"},
       true,
       "Uso: pgw52 [OPCIONES] [SUBCOMANDO]",
       "Usage: pgw52 [OPTIONS] [SUBCOMMAND]"},
      {"the help's heading", {"positive-pay", "--help"}, true, "Opciones:", "Options:"},
      {"the closing line",
       {"run", "--destination", "MetaFile", "--tmpfile", company.base()},
       false,
       "pgw52: Corrida no completada: corrida ",
       "pgw52: Run not completed: run "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool english : {false, true}) {
      const std::map<std::string, std::string> env = english ? kEnglish : std::map<std::string, std::string>{};
      const Outcome o = c.args.front() == "run"
                            ? company.run(std::vector<std::string>(c.args.begin() + 1, c.args.end()), env)
                            : run_pgw52(c.args, env);
      const std::string& said = c.on_stdout ? o.out : o.err;
      EXPECT_TRUE(has_line_starting(said, english ? c.english : c.spanish)) << said;
      EXPECT_FALSE(has_line_starting(said, english ? c.spanish : c.english)) << said;
    }
  }
}

TEST(Pgw52Messages, EveryUsageMessageIsOneLineThatStartsWithTheProgramsName) {
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"--bogus"},
      {"init"},
      {"outbox"},
      {"run", "--mode", "posting"},
      {"run", "--config", "/nonexistent.toml"},
      {"positive-pay", "--bank", "07"},
      {"cheques", "--from", "ayer", "--db", "x.db"},
      {"run", "--db", "/nonexistent/x.db"},
  };
  for (const auto& args : mistakes)
    for (const auto& env : {std::map<std::string, std::string>{}, kEnglish}) {
      const Outcome o = run_pgw52(args, env);
      EXPECT_EQ(o.status, 2) << o.err;
      const auto lines = lines_in(o.err);
      ASSERT_EQ(lines.size(), 1u) << o.err;
      EXPECT_EQ(lines[0].rfind("pgw52: ", 0), 0u) << o.err;
    }
}

}  // namespace
}  // namespace pgw52::e2e
