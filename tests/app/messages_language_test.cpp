// The program's own messages come in Spanish, and in English under an English
// locale; the command line parser's own words follow the same language.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/command_help.hpp"
#include "app/sample_company.hpp"
#include "support/read_only_folder.hpp"

namespace pgw52::e2e {
namespace {

// The child's constructor blanks just the locale variables missing from the map it is given, so
// these two reach the child while LC_MESSAGES and LANG are emptied.
const std::map<std::string, std::string> kEnglish = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "en"}};

std::vector<std::string> lines_in(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether some line of `text` starts with `start`.
bool has_line_starting(const std::string& text, const std::string& start) {
  // With a start position of 0, rfind can match at the very beginning alone, which makes it a
  // prefix test.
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
      {"the totals of a listing", {"pending", "--db", company.db()}, true, "Órdenes       6", "Orders        6"},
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

// Scripts and CI run under the C or POSIX locale, where a LANGUAGE left over
// from a desktop session must not turn the messages into English.
TEST(Pgw52Messages, TheCAndPosixLocalesSpeakSpanishWhateverLanguageSays) {
  for (const char* locale : {"C", "POSIX"}) {
    SCOPED_TRACE(locale);
    const Outcome o = run_pgw52({"init"}, {{"LC_ALL", locale}, {"LANGUAGE", "en"}});
    EXPECT_EQ(o.err, "pgw52: falta --db\n");
  }
}

TEST(Pgw52Messages, EveryUsageMessageIsOneLineThatStartsWithTheProgramsName) {
  // Mistakes, and the listings a clerk reads.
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
      {"cheques", "--db", "/"},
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

// The words of each message of the catalogue outside its {} fields, in
// Spanish (the message ids) and in English (their translations): a piece
// of one language seen in the other's output is a message that did not go
// through the catalogue, or a translation that is missing.
struct CataloguePieces {
  std::vector<std::string> spanish, english;
};

std::string po_text(const std::string& quoted) {
  std::string out;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size()) {
      ++i;
      out += quoted[i] == 'n' ? '\n' : quoted[i];
    } else {
      out += quoted[i];
    }
  }
  return out;
}

// Pieces of two words or more and ten characters or more, the same in both
// languages left out (commands, keys, URLs).
std::vector<std::string> pieces_of(const std::string& message) {
  std::vector<std::string> out;
  std::string piece;
  auto keep = [&] {
    const auto b = piece.find_first_not_of(' '), e = piece.find_last_not_of(' ');
    if (b != std::string::npos) {
      const std::string p = piece.substr(b, e - b + 1);
      if (p.size() >= 10 && p.find(' ') != std::string::npos && p.find('\n') == std::string::npos) out.push_back(p);
    }
    piece.clear();
  };
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '{' && i + 1 < message.size() && message[i + 1] != '{') {
      keep();
      i = message.find('}', i);
      if (i == std::string::npos) break;
      continue;
    }
    piece += message[i];
  }
  keep();
  return out;
}

CataloguePieces catalogue_pieces() {
  std::ifstream po(std::string(PGW52_SOURCE_DIR) + "/po/en.po");
  CataloguePieces c;
  std::string id;
  for (std::string line; std::getline(po, line);) {
    if (line.rfind("msgid \"", 0) == 0) id = po_text(line.substr(7, line.size() - 8));
    if (line.rfind("msgstr \"", 0) != 0 || id.empty()) continue;
    const std::string text = po_text(line.substr(8, line.size() - 9));
    const auto es = pieces_of(id), en = pieces_of(text);
    for (const std::string& p : es)
      if (text.find(p) == std::string::npos) c.spanish.push_back(p);
    for (const std::string& p : en)
      if (id.find(p) == std::string::npos) c.english.push_back(p);
  }
  return c;
}

// Words that only a message of the other language would use, also one
// that never reached the catalogue (the system's own texts, errno's and the
// database's, stay in their words and use none of these).
const std::vector<std::string> kEnglishWords = {"cannot ", "must ",    "missing",   "not found", "expected",
                                                "Usage:",  "Options:", "could not", "does not",  "unknown"};
const std::vector<std::string> kSpanishWords = {" no se ", " debe ",   "falta ",    " archivo",   " base de datos",
                                                "Uso:",    "Opciones", " no tiene", " no existe", "desconocid"};

void expect_one_language(const std::string& said, bool english, const CataloguePieces& catalogue) {
  std::vector<std::string> foreign = english ? catalogue.spanish : catalogue.english;
  const auto& words = english ? kSpanishWords : kEnglishWords;
  foreign.insert(foreign.end(), words.begin(), words.end());
  for (const std::string& line : lines_in(said))
    for (const std::string& piece : foreign) EXPECT_EQ(line.find(piece), std::string::npos) << piece << "\n" << line;
}

TEST(Pgw52Messages, TheHelpOfEveryCommandAndItsMistakesSpeakOneLanguage) {
  const CataloguePieces catalogue = catalogue_pieces();
  ASSERT_GT(catalogue.spanish.size(), 100u);
  ASSERT_GT(catalogue.english.size(), 100u);
  SampleCompany company;
  const std::string no_tables = company.folder() / "vacia.db", text = company.folder() / "notas.db";
  run_sql(no_tables, "CREATE TABLE OTRA (X TEXT)");
  write_text(text, "no soy una base de datos\n");
  const std::string read_only_db = company.folder() / "solo_lectura.db";
  ASSERT_EQ(run_pgw52({"init", "--db", read_only_db}).status, 0);
  test::ReadOnlyFile read_only(read_only_db);
  const std::string config = company.folder() / "banco.toml";
  write_text(config, "[positive_pay]\ncolumns = [ { field = \"amount\", width = 5000 } ]\n");

  std::vector<std::vector<std::string>> runs;
  for (const CommandHelp& h : every_command_help()) {
    std::vector<std::string> args;
    std::istringstream words(h.command);
    for (std::string w; words >> w;) args.push_back(w);
    args.emplace_back("--help");
    runs.push_back(args);
  }
  // Mistakes, and the listings a clerk reads.
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"cheqes", "--db", "x"},
      {"init"},
      {"run", "--db", "/no/existe/x.db"},
      {"run", "--db", no_tables},
      {"cheques", "--db", text},
      {"pending", "--db", "postgresql://ana:clave@localhost/tesoreria"},
      {"run", "--db", company.db(), "--mode", "posting"},
      {"run", "--db", company.db(), "--config", "/no/existe.toml"},
      {"positive-pay", "--db", company.db(), "--config", config, "--bank", "01", "--branch", "CENTRO", "--account",
       "110-22"},
      {"cheque", "void", "--db", company.db(), "--bank", "01", "--branch", "CENTRO", "--account", "110-22", "--cheque",
       "999999", "--reason", "prueba"},
      {"reprint", "--db", company.db(), "--orders", "N:NO-EXISTE"},
      {"outbox", "send", "--smtp", "http://localhost", "--outbox", company.folder() / "salida"},
      {"pending", "--db", company.db()},
      {"cheques", "--db", company.db()},
  };
  runs.insert(runs.end(), mistakes.begin(), mistakes.end());
  if (read_only.ready()) runs.push_back({"cheques", "--db", read_only_db});
  for (const auto& args : runs) {
    SCOPED_TRACE(::testing::PrintToString(args));
    for (const bool english : {false, true}) {
      const Outcome o = run_pgw52(args, english ? kEnglish : std::map<std::string, std::string>{});
      EXPECT_FALSE(o.out.empty() && o.err.empty());
      expect_one_language(o.out, english, catalogue);
      expect_one_language(o.err, english, catalogue);
    }
  }
}

}  // namespace
}  // namespace pgw52::e2e
