// The bash completion of pgw52, run in bash as the shell runs it at a Tab:
// COMP_WORDS and COMP_CWORD set, the completion function called, COMPREPLY read.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app/command_help.hpp"
#include "app/pgw52_process.hpp"
#include "app/sample_company.hpp"
#include "support/temp_dir.hpp"

namespace pgw52::e2e {
namespace {

const std::string kCompletion = std::string(PGW52_SOURCE_DIR) + "/packaging/pgw52.bash";

// What a Tab after `words` offers (the last word is the one being completed).
std::set<std::string> offered(const std::vector<std::string>& words, const std::string& folder = ".") {
  // Each word becomes one single-quoted bash word, so an empty last word still counts as an
  // element of COMP_WORDS. `words` must not be empty, since COMP_CWORD is its size less one.
  std::string array;
  for (std::string w : words) {
    // A quote inside a word closes the quoting, adds an escaped quote and opens it again. The
    // replacement is four characters long, so in `a'b` the quote at 1 is replaced and the search
    // goes on at 5. Resuming any earlier would find the new quotes and never end.
    for (std::size_t at = 0; (at = w.find('\'', at)) != std::string::npos; at += 4) w.replace(at, 1, "'\\''");
    array += " '" + w + "'";
  }
  // The steps are joined with &&, so a failed `cd`, `source` or completion function gives a
  // nonzero status, which is checked below, rather than passing as an empty offer.
  const std::string script = "cd '" + folder + "' && source '" + kCompletion + "' && COMP_WORDS=(" + array +
                             ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                             " && _pgw52 && printf '%s\\n' \"${COMPREPLY[@]}\"";
  const Outcome o = run_program("bash", {"--norc", "--noprofile", "-c", script});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  std::set<std::string> out;
  // printf with no arguments after its format still prints one line break, so an empty COMPREPLY
  // arrives as a blank line and must not count as an offer.
  for (const std::string& line : lines_of(o.out))
    if (!line.empty()) out.insert(line);
  return out;
}

using Words = std::set<std::string>;

TEST(Pgw52Completion, OffersCommandsAndTheWordsOfEachOption) {
  test::TempDir dir;
  // The names are chosen for their prefixes: `e` fits both files, `en` and `em` one each, and
  // `salida` is the folder that must be the sole offer for `--outbox`.
  write_text(dir.file("empresa.db"), "");
  write_text(dir.file("enero.txt"), "");
  std::filesystem::create_directory(dir.path() / "salida");
  struct Case {
    std::vector<std::string> words;
    Words expected;
  };
  // An empty last word asks for everything possible at that place, and a partial one narrows it.
  // An empty expected set means that nothing may be offered, as for the values of `--offset-x` and
  // `--copies`.
  const std::vector<Case> cases = {
      {{"pgw52", ""},
       {"init", "run", "outbox", "cheques", "positive-pay", "pending", "errors", "cheque", "reprint", "users",
        "paid-import", "outstanding", "exceptions", "calibrate"}},
      {{"pgw52", "r"}, {"reprint", "run"}},
      {{"pgw52", "--verbose", ""},
       {"init", "run", "outbox", "cheques", "positive-pay", "pending", "errors", "cheque", "reprint", "users",
        "paid-import", "outstanding", "exceptions", "calibrate"}},
      {{"pgw52", "cheques", "--format", ""}, {"table", "json", "csv"}},
      {{"pgw52", "cheques", "--state", "a"}, {"anulado"}},
      {{"pgw52", "positive-pay", "--output", "en"}, {"enero.txt"}},
      {{"pgw52", "calibrate", "--tmpfile", "en"}, {"enero.txt"}},
      {{"pgw52", "calibrate", "--offset-x", ""}, {}},
      {{"pgw52", "outbox", ""}, {"send"}},
      {{"pgw52", "cheque", ""}, {"void", "cancel", "show"}},
      {{"pgw52", "cheque", "show", "--format", ""}, {"table", "json"}},
      {{"pgw52", "users", ""}, {"list", "grant", "revoke"}},
      {{"pgw52", "exceptions", ""}, {"resolve"}},
      {{"pgw52", "exceptions", "resolve", "--n"}, {"--note"}},
      {{"pgw52", "paid-import", "--format", ""}, {"table", "json"}},
      {{"pgw52", "pending", "--format", ""}, {"table", "json", "orders"}},
      {{"pgw52", "cheque", "void", "--re"}, {"--reason", "--reissue"}},
      {{"pgw52", "run", "--destination", ""}, {"Impresora", "Disco", "Archivo", "MetaFile", "Email"}},
      {{"pgw52", "run", "--destination", "M"}, {"MetaFile"}},
      {{"pgw52", "run", "--mode", "p"}, {"post", "print"}},
      {{"pgw52", "run", "--print", ""}, {"yes", "no"}},
      {{"pgw52", "run", "--db", "e"}, {"empresa.db", "enero.txt"}},
      {{"pgw52", "init", "--db", "em"}, {"empresa.db"}},
      {{"pgw52", "run", "--orders", "en"}, {"enero.txt"}},
      {{"pgw52", "run", "--outbox", ""}, {"salida"}},
      {{"pgw52", "run", "--copies", ""}, {}},
      {{"pgw52", "run", "--dest"}, {"--destination"}},
      {{"pgw52", "outbox", "send", "--c"}, {"--config"}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += w + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(offered(c.words, dir.path().string()), c.expected);
  }
}

// The completion's lists of options are written out by hand: each command's
// list must be that command's --help, no more and no less.
TEST(Pgw52Completion, OffersEveryOptionOfEachCommand) {
  for (const CommandHelp& help : every_command_help()) {
    SCOPED_TRACE("pgw52 " + help.command);
    std::vector<std::string> words{"pgw52"};
    // A command such as `outbox send` is split into two words, as typed; the empty name of pgw52
    // itself adds none, which leaves `pgw52 -`.
    std::istringstream command(help.command);
    for (std::string w; command >> w;) words.push_back(w);
    words.emplace_back("-");
    const Words have = offered(words), want(help.options.begin(), help.options.end());
    // Both differences are gathered before the check, so one failure names every option the
    // command's list lacks or has too many.
    std::string missing, extra;
    for (const std::string& o : want)
      if (!have.contains(o)) missing += " " + o;
    for (const std::string& o : have)
      if (!want.contains(o)) extra += " " + o;
    EXPECT_TRUE(missing.empty() && extra.empty())
        << "the options of `pgw52 " << help.command << "` in packaging/pgw52.bash lack:" << missing
        << "; have besides:" << extra;
  }
}

}  // namespace
}  // namespace pgw52::e2e
