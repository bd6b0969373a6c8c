// A check that reaches paper only through the printer counts as printed only
// when the printer took it: what a run says, sums up and leaves in the
// register when the preview's answer kept its checks from the printer, and a
// terminal run whose pages are kept in copies needs no printer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/sample_company.hpp"
#include "app/terminal_run.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace pgw52::e2e {
namespace {

const char* const kWarning =
    "pgw52: sin terminal ni --print nada va a la impresora: los cheques de esta corrida quedan pendientes; "
    "imprímalos después con pgw52 reprint --pending (o indique --print yes)\n";
const char* const kHint = "2 cheques confirmados quedaron sin imprimir; pgw52 reprint --pending los imprime";

std::vector<std::string> check_outputs(const SampleCompany& c) {
  std::vector<std::string> states;
  for (const auto& row : c.query("SELECT SALIDA_CHEQUE FROM CHQ ORDER BY CNS")) states.push_back(row[0]);
  return states;
}

void expect_not_printed(const json& summary, const std::vector<std::string>& cns) {
  ASSERT_EQ(summary["orders"].size(), cns.size()) << summary.dump(1);
  for (std::size_t i = 0; i < cns.size(); ++i) {
    const json& o = summary["orders"][i];
    EXPECT_EQ(o["cns"], cns[i]);
    EXPECT_EQ(o["outcome"], "not printed");
    EXPECT_EQ(o["reason"], "la vista previa respondió no");
  }
  EXPECT_EQ(summary["totals"]["printed"], 0);
  EXPECT_EQ(summary["totals"]["not_printed"], cns.size());
}

// Without a terminal and without --print a posting run says first that its
// checks will stay pending; they do, the run fails, and the command its
// closing line names prints them.
TEST(Pgw52UnprintedChecks, APostingRunThatNobodyCanAnswerWarnsFirstAndLeavesItsChecksPending) {
  const struct {
    const char* destination;
    const char* first;  // what the run says before the warning
  } cases[] = {
      {"Impresora", ""},
      {"Imprsora", "pgw52: destino 'Imprsora': las páginas van a la impresora por la vista previa\n"},
      {"Archivo", ""},
      {"Disco", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    SampleCompany company;
    const Outcome o = company.run({"--mode", "post", "--destination", c.destination, "--tmpfile", company.base(),
                                   "--summary", "-", "N:OP-0001", "N:OP-0002"});
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_EQ(o.notes(), std::string(c.first) + kWarning);
    EXPECT_EQ(o.closing().rfind(std::string("pgw52: Corrida con fallas (") + kHint + "): ", 0), 0u) << o.closing();
    json s;
    ASSERT_NO_THROW(s = json::parse(o.out)) << o.out;
    expect_not_printed(s, {"OP-0001", "OP-0002"});
    EXPECT_EQ(s["exit"]["status"], 3);
    for (const json& order : s["orders"]) EXPECT_FALSE(order["cheque"].is_null()) << "posted, it has its cheque";
    EXPECT_EQ(company.scalar("SELECT count(*) FROM CIG WHERE CONTABILIZADO = 1 AND CNSCIG IN ('OP-0001', 'OP-0002')"),
              "2");
    EXPECT_EQ(check_outputs(company), (std::vector<std::string>{"pendiente", "pendiente"}));

    const Outcome reprint =
        run_pgw52({"reprint", "--db", company.db(), "--user", "tesorero", "--application", "TESORERIA", "--company",
                   "EMP01", "--pending", "--destination", "MetaFile", "--tmpfile", company.base("reimpresos")});
    EXPECT_EQ(reprint.status, 0) << reprint.err;
    EXPECT_EQ(check_outputs(company), (std::vector<std::string>{"impreso", "impreso"}));
  }
}

// The answer no keeps the checks from the printer: a print-only run that was
// answered so has done what it was asked, a posting run has not.
TEST(Pgw52UnprintedChecks, TheAnswerNoFailsAPostingRunOnlyAndEitherNamesItsUnprintedChecks) {
  const struct {
    const char* mode;
    int status;
    const char* closing;
  } cases[] = {
      {"print", 0, "pgw52: Corrida terminada ("},
      {"post", 3, "pgw52: Corrida con fallas ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SampleCompany company;
    const Outcome o = company.run({"--mode", c.mode, "--destination", "Impresora", "--print", "no", "--tmpfile",
                                   company.base(), "--summary", "-", "N:OP-0001", "N:OP-0002"});
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.notes(), "") << "the answer was given: nothing to warn of";
    EXPECT_EQ(o.closing().rfind(std::string(c.closing) + kHint + "): ", 0), 0u) << o.closing();
    json s;
    ASSERT_NO_THROW(s = json::parse(o.out)) << o.out;
    expect_not_printed(s, {"OP-0001", "OP-0002"});
    EXPECT_EQ(s["exit"]["status"], c.status);
  }
}

// On a terminal a person may answer yes: where the checks reach paper only
// through the printer the run needs one before its first order; where the
// pages are kept in copies it completes without one, and the preview says why
// it does not offer printing.
TEST(Pgw52UnprintedChecks, OnATerminalOnlyAPrinterDestinationNeedsAPrintServer) {
  SampleCompany company;
  const std::string summary = (company.folder() / "resumen.json").string();
  const TerminalOutcome copies =
      run_on_terminal(company.run_args({"--mode", "post", "--destination", "MetaFile", "--tmpfile", company.base(),
                                        "--summary", summary, "N:OP-0001", "N:OP-0002"}),
                      "");
  EXPECT_EQ(copies.status, 0) << copies.screen;
  EXPECT_NE(copies.screen.find("pgw52: ninguna impresora responde ("), std::string::npos) << copies.screen;
  EXPECT_NE(copies.screen.find("): las páginas quedan en sus copias"), std::string::npos) << copies.screen;
  EXPECT_EQ(copies.screen.find("¿Imprimir?"), std::string::npos) << "printing was offered:\n" << copies.screen;
  EXPECT_TRUE(fs::is_regular_file(company.base() + "001.wmf"));
  EXPECT_TRUE(fs::is_regular_file(company.base() + ".wkv"));
  const json s = json::parse(file_text(summary));
  for (const json& o : s["orders"]) EXPECT_EQ(o["outcome"], "printed") << o.dump();
  EXPECT_EQ(check_outputs(company), (std::vector<std::string>{"impreso", "impreso"}));

  const TerminalOutcome printer =
      run_on_terminal(company.run_args({"--mode", "post", "--destination", "Impresora", "--tmpfile",
                                        company.base("impresora"), "N:OP-0003"}),
                      "");
  EXPECT_EQ(printer.status, 3) << printer.screen;
  EXPECT_NE(printer.screen.find("pgw52: Corrida detenida antes de la primera orden: "), std::string::npos)
      << printer.screen;
  EXPECT_EQ(company.scalar("SELECT CONTABILIZADO FROM CIG WHERE CNSCIG = 'OP-0003'"), "0");
}

}  // namespace
}  // namespace pgw52::e2e
