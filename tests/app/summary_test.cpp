// `pgw52 run --summary`: one JSON document that matches the run error log,
// the database and the files the run wrote.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "app/sample_company.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace pgw52::e2e {
namespace {

// Returned as a set so that a comparison ignores key order but fails on a missing key as well as
// on an extra one.
std::set<std::string> keys_of(const json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// Used with regex_match, so the whole string has to fit: seconds without a fraction and a numeric
// offset such as -05:00. A trailing Z does not match.
const std::regex kIso("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}");

// One run takes six orders with different fates. The table of expectations drives both the command
// line and the checks, and the run id read from the summary selects the log rows to compare with.
TEST(Pgw52Summary, OnAMixedRunItMatchesTheErrorLogTheDatabaseAndTheFiles) {
  SampleCompany company;
  // The supplier of OP-0003 has an address that no notice can go to.
  company.sql("UPDATE PRO SET EMAIL = 'no es un correo' WHERE IDTERCERO = '700500600'");
  // `outcome` and `committed` are separate because a failed order can still be posted: OP-0003
  // fails on its notice but keeps its voucher, cheque and page.
  struct Expected {
    const char* order;
    const char* outcome;
    bool committed;
  } expected[] = {
      {"N:OP-0001", "printed", true}, {"N:OP-0002", "printed", true},
      {"N:OP-0003", "failed", true},   // posted and printed, its notice refused
      {"G:GL-0001", "printed", true},  // pays lines of OP-0004 and OP-0005
      {"N:OP-0004", "failed", false},  // already paid by the global order
      {"N:OP-9999", "failed", false},  // not in the database
  };
  std::vector<std::string> args{"--destination", "Email",        "--mode",    "post",
                                "--tmpfile",     company.base(), "--summary", "-"};
  // Table order becomes command-line order, and the summary is later compared index by index.
  // GL-0001 has to stay ahead of OP-0004, which fails only because the global order has paid it by
  // then.
  for (const Expected& e : expected) args.emplace_back(e.order);
  const Outcome o = company.run(args);
  EXPECT_EQ(o.status, 3) << o.err;
  // Standard output holds the document and nothing else.
  json s;
  // The parser rejects text after the document, so a stray message on standard output fails here.
  // The assertion stops the test because the rest reads from `s`.
  ASSERT_NO_THROW(s = json::parse(o.out)) << o.out;
  EXPECT_EQ(keys_of(s), (std::set<std::string>{"run", "orders", "totals", "files", "exit"}));

  const json& run = s["run"];
  EXPECT_EQ(keys_of(run),
            (std::set<std::string>{"id", "started", "ended", "user", "company", "mode", "destination", "database"}));
  const std::string id = run["id"];
  EXPECT_NE(o.closing().find("corrida " + id + ","), std::string::npos) << o.closing();
  EXPECT_TRUE(std::regex_match(run["started"].get<std::string>(), kIso)) << run["started"];
  EXPECT_TRUE(std::regex_match(run["ended"].get<std::string>(), kIso)) << run["ended"];
  EXPECT_EQ(run["user"], "tesorero");
  EXPECT_EQ(run["company"], "EMP01");
  EXPECT_EQ(run["mode"], "post");
  EXPECT_EQ(run["destination"], "Email");
  EXPECT_EQ(run["database"], "sqlite");

  std::set<std::string> listed;
  for (std::string line : lines_of(file_text(company.base() + ".wkv"))) {
    // lines_of strips only the line ends, so a carriage return that is left over would keep a path
    // from matching the summary's.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    listed.insert(line);
  }
  // Stops on a size mismatch, since indexing a non-const JSON array past its end would add null
  // entries instead of failing.
  ASSERT_EQ(s["orders"].size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const json& order = s["orders"][i];
    SCOPED_TRACE(e.order);
    EXPECT_EQ(keys_of(order), (std::set<std::string>{"kind", "cns", "outcome", "reason", "voucher", "cheque", "bank",
                                                     "branch", "account", "amount", "page", "notice"}));
    // "N:OP-0001" splits into kind "N" and cns "OP-0001"; substr(2) skips the letter and the
    // colon.
    const std::string kind(e.order, 1), cns = std::string(e.order).substr(2);
    EXPECT_EQ(order["kind"], kind);
    EXPECT_EQ(order["cns"], cns);
    EXPECT_EQ(order["outcome"], e.outcome);
    std::string logged;
    for (const auto& r : company.query("SELECT MENSAJE, USUARIO FROM RRU WHERE CORRIDA = '" + id + "' AND TIPO = '" +
                                       kind + "' AND CNS = '" + cns + "' ORDER BY ID")) {
      // Messages are joined with newlines in ID order, the form in which `reason` is expected to
      // carry several of them.
      logged += (logged.empty() ? "" : "\n") + r[0];
      EXPECT_EQ(r[1], "tesorero");
    }
    if (!e.committed) {
      EXPECT_EQ(order["reason"], logged);
      // Without this, an empty reason and an order with no log rows would agree and pass.
      EXPECT_FALSE(logged.empty());
      for (const char* key : {"voucher", "cheque", "amount", "page", "notice"})
        EXPECT_TRUE(order[key].is_null()) << key;
      // An order that was not committed has no posting to compare, so the checks below are
      // skipped.
      continue;
    }
    // A single order is looked up in CIG by CNSCIG, a global one in CIGT by CNSCIGT. The same key
    // column then selects its lines in CIGD.
    const std::string table = kind == "N" ? "CIG" : "CIGT", key = kind == "N" ? "CNSCIG" : "CNSCIGT";
    const auto posted =
        company.query("SELECT N_CBTE, VALOR, CONTABILIZADO FROM " + table + " WHERE " + key + " = '" + cns + "'");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0][2], "1");
    EXPECT_EQ(order["voucher"], posted[0][0]);
    EXPECT_DOUBLE_EQ(order["amount"].get<double>(), std::stod(posted[0][1]));
    // DISTINCT reduces the order's detail lines to the one cheque number they share; the account
    // below is read the same way.
    EXPECT_EQ(order["cheque"], company.scalar("SELECT DISTINCT N_CHEQUE FROM CIGD WHERE " + key + " = '" + cns + "'"));
    EXPECT_EQ(order["account"], company.scalar("SELECT DISTINCT CTA_BCO FROM CIGD WHERE " + key + " = '" + cns + "'"));
    const std::string page = order["page"];
    EXPECT_TRUE(fs::exists(page)) << page;
    EXPECT_TRUE(listed.count(page)) << page << " is not in the page list";
    const std::string notice = order["notice"];
    EXPECT_TRUE(fs::exists(notice)) << notice;
    // Of the committed orders only OP-0003 gets here. Its reason must begin with the notice
    // message, and its notice must lie in a folder named "failed".
    if (std::string(e.outcome) == "failed") {
      EXPECT_EQ(order["reason"].get<std::string>().rfind("Aviso de pago no enviado: ", 0), 0u) << order["reason"];
      EXPECT_EQ(fs::path(notice).parent_path().filename(), "failed");
    } else {
      EXPECT_TRUE(order["reason"].is_null());
    }
  }
  // Printed are OP-0001, OP-0002 and GL-0001; failed are OP-0003, OP-0004 and OP-9999. Together
  // they make up the 6 selected.
  EXPECT_EQ(s["totals"], (json{{"selected", 6}, {"printed", 3}, {"not_printed", 0}, {"failed", 3}, {"not_reached", 0}}));
  EXPECT_EQ(s["exit"]["status"], 3);
  EXPECT_FALSE(s["exit"]["reason"].get<std::string>().empty());

  // Every file the run wrote, and only those.
  std::set<std::string> written;
  // The prefix test leaves out the database and any companion file whose name starts with the same
  // text.
  for (const std::string& f : files_below(company.folder()))
    if (f.rfind("empresa.db", 0) != 0 && fs::is_regular_file(company.folder() / f))
      written.insert((company.folder() / f).string());
  EXPECT_EQ(std::set<std::string>(s["files"].begin(), s["files"].end()), written);

  const std::string lines = company.scalar("SELECT count(*) FROM RRU WHERE CORRIDA = '" + id + "'");
  // The newline closes the number, so a count of 4 cannot match a line that says 40.
  EXPECT_NE(o.closing().find("errores en el registro RRU: " + lines + "\n"), std::string::npos) << o.closing();
  for (const auto& r : company.query("SELECT MOMENTO FROM RRU")) EXPECT_TRUE(std::regex_match(r[0], kIso)) << r[0];
}

}  // namespace
}  // namespace pgw52::e2e
