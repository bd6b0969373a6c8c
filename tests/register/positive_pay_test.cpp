// `pgw52 positive-pay`: the issue file of one paying account against files
// made by hand, the layouts of the configuration, and exports with --new that
// hold every issue and every void once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "app/sample_company.hpp"
#include "platform/file_links.hpp"
#include "register/positive_pay_export.hpp"
#include "register/register_company.hpp"

namespace fs = std::filesystem;

namespace pgw52::test {
namespace {

// PGW52_SOURCE_DIR is a string literal set by the build, so the expected files are found whatever
// folder the tests run from.
const std::string kGolden = std::string(PGW52_SOURCE_DIR) + "/tests/golden/";
// export_file puts these options in front of every call, so its exports cover bank 01 alone.
// Cheque 5001 belongs to bank 02 and must not appear in them.
const std::vector<std::string> kAccount = {"--bank", "01", "--branch", "CENTRO", "--account", "110-22"};

// A fixed-width layout for bank 01, and a delimiter of its own for every other bank.
constexpr const char* kLayouts = R"([positive_pay]
delimiter = ";"

[positive_pay.bank.01]
format = "fixed"
date_format = "%Y%m%d"
decimal_point = ""
status_void = "C"
header = "H{account_number:0>12}{bank:>4}"
trailer = "T{count:06}{total:0>15}{void_count:04}"
columns = [
  { field = "text", value = "D", width = 1 },
  { field = "account_number", width = 12, pad = "0", align = "right" },
  { field = "cheque_number", width = 10, pad = "0" },
  { field = "issue_date", width = 8 },
  { field = "amount", width = 13, pad = "0" },
  { field = "status", width = 1 },
  { field = "payee", width = 20 },
]
)";

class PositivePayTest : public RegisterCompany {
 protected:
  void SetUp() override {
    // The base loads the sample company, so it must run before the UPDATE and the posting run that
    // rely on its rows.
    RegisterCompany::SetUp();
    // A payee with a comma and quotes, which CSV must quote.
    db_.sql("UPDATE PRO SET RAZONSOCIAL = 'Ferretería \"El Tornillo\", S.A.S.' WHERE IDTERCERO = '800100200'");
    // post() raises a fatal failure when the run fails, and gtest then skips the test body, so no
    // test works on a half-made register.
    post({"N:OP-0001", "N:OP-0002", "N:OP-0003"});  // cheques 1001 and 1002 of 01, 5001 of 02
  }
  // Sets the state and the moment directly in the register, without a command of pgw52. The moment
  // matters as much as the state, since exports by date pick a void by that day. The number goes
  // into the SQL unquoted, so it must be plain digits.
  void void_cheque(const std::string& number, const std::string& when) const {
    db_.sql("UPDATE CHQ SET ESTADO = 'anulado', MOMENTO_ANULA = '" + when +
            "' WHERE BANCO = '01' AND N_CHEQUE = " + number);
  }
  // Takes the arguments by value because the account options are inserted into this copy, and the
  // caller's list stays as it was.
  e2e::Outcome export_file(std::vector<std::string> args) const {
    args.insert(args.begin(), kAccount.begin(), kAccount.end());
    return command("positive-pay", args);
  }
  // The cheque numbers and status letters of a default-layout file.
  static std::vector<std::string> records(const std::string& csv) {
    std::vector<std::string> out;
    for (std::string line : e2e::lines_of(csv)) {
      // The lines end in CR LF. Without this the status would come out as "I\r" and match no
      // expected record.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line.rfind("account,", 0) == 0) continue;
      // The number is cut from the left and the status from the right, because the payee in
      // between may hold a quoted comma. A line "A,1001,...,I" gives "1001" plus ",I", that is
      // "1001,I".
      const auto first = line.find(','), second = line.find(',', first + 1);
      out.push_back(line.substr(first + 1, second - first - 1) + line.substr(line.rfind(',')));
    }
    return out;
  }
};

// An amount the register keeps as a number of units comes out to the cent in
// the bank's file and in every listing, also where the float lies just below
// it (1234567.89 is 123456788.99999999 cents) or is a sum's seventeen digits.
TEST_F(PositivePayTest, AmountsKeptAsNumbersOfUnitsComeOutToTheCent) {
  db_.sql("UPDATE CHQ SET VALOR = 1234567.89 WHERE BANCO = '01' AND N_CHEQUE = 1001");
  db_.sql("UPDATE CHQ SET VALOR = CAST(0.1 AS DOUBLE PRECISION) + CAST(0.2 AS DOUBLE PRECISION) "
          "WHERE BANCO = '01' AND N_CHEQUE = 1002");
  const e2e::Outcome file = export_file({});
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_NE(file.out.find(",1001,2026-12-22,1234567.89,"), std::string::npos) << file.out;
  EXPECT_NE(file.out.find(",1002,2026-12-22,0.30,"), std::string::npos) << file.out;

  std::vector<std::string> args = kAccount;
  args.insert(args.end(), {"--format", "csv"});
  const e2e::Outcome csv = command("cheques", args);
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find(",1234567.89,2026-12-22,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",0.30,2026-12-22,"), std::string::npos) << csv.out;
  const e2e::Outcome table = command("cheques", kAccount);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("1,234,567.89"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("Valor 1,234,568.19"), std::string::npos) << table.out;

  const e2e::Outcome shown = e2e::run_pgw52({"cheque", "show", "--db", db_.target(), "--bank", "01", "--branch",
                                             "CENTRO", "--account", "110-22", "--number", "1002", "--format", "json"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(nlohmann::ordered_json::parse(shown.out).at("amount"), 0.3);
}

TEST_F(PositivePayTest, TheDefaultLayoutIsTheCsvFileMadeByHand) {
  // Voiding before the export puts both an issue and a void into the one file.
  void_cheque("1002", "2026-12-28T09:00:00");
  const e2e::Outcome o = export_file({});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, e2e::file_text(kGolden + "positive_pay_default.csv"));
  // Into a file, the same bytes.
  const std::string file = db_.dir().file("pp.csv");
  ASSERT_EQ(export_file({"--output", file}).status, 0);
  EXPECT_EQ(e2e::file_text(file), e2e::file_text(kGolden + "positive_pay_default.csv"));
}

TEST_F(PositivePayTest, AFixedWidthLayoutOfTheConfigurationIsTheFileMadeByHand) {
  void_cheque("1002", "2026-12-28T09:00:00");
  const std::string config = db_.dir().file("banco.toml");
  e2e::write_text(config, kLayouts);
  const e2e::Outcome o = export_file({"--config", config});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, e2e::file_text(kGolden + "positive_pay_fixed.txt"));
  // Another bank takes the common table's layout.
  const e2e::Outcome other =
      command("positive-pay", {"--config", config, "--bank", "02", "--branch", "NORTE", "--account", "220-33"});
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out, "account;cheque_number;issue_date;amount;payee;status\r\n"
                       "02-NORTE-220-33;5001;2026-12-22;234568.00;Papelería Central Ltda;I\r\n");
}

TEST_F(PositivePayTest, NewExportsHoldEveryIssueAndEveryVoidOnceAndExportsByDateAreNotRemembered) {
  // This export runs before any --new on purpose: had it been remembered, the first --new below
  // would come out empty.
  const e2e::Outcome by_date = export_file({"--from", "2026-12-01", "--to", "2026-12-31"});
  ASSERT_EQ(by_date.status, 0) << by_date.err;
  EXPECT_EQ(records(by_date.out), (std::vector<std::string>{"1001,I", "1002,I"}));

  const e2e::Outcome first = export_file({"--new"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(records(first.out), (std::vector<std::string>{"1001,I", "1002,I"}));
  const e2e::Outcome nothing = export_file({"--new"});
  ASSERT_EQ(nothing.status, 0) << nothing.err;
  // With nothing left to report the export still succeeds and writes the header line alone.
  EXPECT_EQ(nothing.out, "account,cheque_number,issue_date,amount,payee,status\r\n");

  void_cheque("1002", "2027-01-05T11:30:00");
  // Cheque 1002 was already exported as an issue, yet its void is news of its own and comes out
  // once more, now as V. Cheque 1001 does not return.
  const e2e::Outcome voided = export_file({"--new"});
  ASSERT_EQ(voided.status, 0) << voided.err;
  EXPECT_EQ(records(voided.out), (std::vector<std::string>{"1002,V"}));
  EXPECT_EQ(records(export_file({"--new"}).out), std::vector<std::string>{});
  // The window count gives how many rows share an export: two for the first run, one for the void.
  // The two runs that found nothing left no rows. Descending order puts "emitido" before
  // "anulado".
  EXPECT_EQ(rows("SELECT N_CHEQUE, ESTADO, count(*) OVER (PARTITION BY EXPORTACION) FROM CHQEXP "
                 "ORDER BY N_CHEQUE, ESTADO DESC"),
            (Rows{{"1001", "emitido", "2"}, {"1002", "emitido", "2"}, {"1002", "anulado", "1"}}));

  // By date a void counts on the day it was voided, with its state now.
  struct Range {
    const char* from;
    const char* to;
    std::vector<std::string> records;
  } ranges[] = {
      {"2027-01-01", "2027-01-31", {"1002,V"}},
      {"2026-12-22", "2026-12-22", {"1001,I", "1002,V"}},
      {"2026-12-23", "2027-01-04", {}},
  };
  // Both cheques were issued on 2026-12-22 and 1002 was voided on 2027-01-05. The first range
  // holds only the void, the second only the issue day, and the third runs from the day after the
  // issues to the day before the void, so it tests both edges and expects no record.
  for (const Range& r : ranges) {
    SCOPED_TRACE(std::string(r.from) + " " + r.to);
    const e2e::Outcome o = export_file({"--from", r.from, "--to", r.to});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(records(o.out), r.records);
  }
  // Still the three rows of the --new runs: the exports by date added none.
  EXPECT_EQ(rows("SELECT count(*) FROM CHQEXP"), (Rows{{"3"}}));
}

TEST_F(PositivePayTest, AMistakeIsOneLineAndWritesNothing) {
  struct Case {
    std::string config;  // empty: none
    std::vector<std::string> args;
    std::string message;  // part of the one line on standard error
  } cases[] = {
      {"[positive_pay]\nformat = \"csv\"\n", {}, ":2:10: la clave de configuración positive_pay.format debe ser"},
      {"[positive_pay]\ncolumns = [ { field = \"importe\" } ]\n", {}, "positive_pay.columns.field debe ser uno de"},
      {"[positive_pay]\nformat = \"fixed\"\n",
       {},
       ":1:1: el formato de [positive_pay] es de ancho fijo y necesita el ancho de la columna 1 (account)"},
      {"[positive_pay]\nheader = \"{cuenta}\"\n",
       {},
       "positive_pay.header no es una línea que la exportación pueda llenar"},
      {"[positive_pay]\ncolumns = [ { field = \"amount\", width = 100000000 } ]\n",
       {},
       ":2:41: la clave de configuración positive_pay.columns.width debe ser un número entero de 1 a 1000"},
      {"[positive_pay]\ncolumns = [ { field = \"amount\", width = 600 }, { field = \"payee\", width = 600 } ]\n",
       {},
       ":2:48: la clave de configuración positive_pay.columns pide líneas de más de 1000 caracteres"},
      {"[positive_pay]\ntrailer = \"T{count:>100000000}\"\n",
       {},
       ":2:11: la clave de configuración positive_pay.trailer pide un ancho de más de 1000 caracteres"},
      {"[positive_pay]\nheader = \"{count:>{total}}\"\n", {}, "positive_pay.header pide un ancho de más de 1000"},
      {"[positive_pay]\nstatus_void = \"" + std::string(1001, 'V') + "\"\n",
       {},
       ":2:15: la clave de configuración positive_pay.status_void debe tener a lo más 1000 caracteres"},
      {"[positive_pay.bank.07]\nformato = \"x\"\n",
       {},
       ":2:11: la clave de configuración positive_pay.bank.07.formato no se conoce"},
      {"[positive_pay]\ncolumns = [ { field = \"amount\", width = 5 } ]\n",
       {},
       "el cheque 1001: amount 1900000.00 no cabe en los 5 caracteres de la columna 1"},
      {"", {"--new", "--from", "2026-12-01"}, "no va junto con"},
      {"", {"--from", "2026-13-01"}, "--from debe ser una fecha AAAA-MM-DD"},
      {"", {"--from", "2026-12-31", "--to", "2026-12-01"}, "--from es posterior a --to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config + ::testing::PrintToString(c.args));
    const std::string output = db_.dir().file("malo.csv");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", output});
    if (!c.config.empty()) {
      e2e::write_text(db_.dir().file("malo.toml"), c.config);
      args.insert(args.end(), {"--config", db_.dir().file("malo.toml")});
    }
    const e2e::Outcome o = export_file(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(e2e::lines_of(o.err).size(), 1u) << o.err;
    EXPECT_FALSE(fs::exists(output));
  }
  EXPECT_EQ(rows("SELECT count(*) FROM CHQEXP"), (Rows{{"0"}}));
}

// Two exports with --new of one account at once, 20 rounds, alternately into
// one file and into two: every cheque issued reaches exactly one file, the
// register remembers exactly the cheques the files hold, and no temporary
// file is left.
TEST_F(PositivePayTest, TwoNewExportsAtOnceGiveEveryChequeToExactlyOneFile) {
  const fs::path folder = db_.dir().path() / "banco";
  fs::create_directory(folder);
  std::multiset<std::string> delivered;
  std::set<std::string> issued = {"1001,I", "1002,I"};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int n = 0; n < 2; ++n) {
      const std::string number = std::to_string(2000 + 2 * round + n);
      db_.sql("INSERT INTO CHQ (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, FECHA, VALOR, ESTADO) VALUES ('01', 'CENTRO', "
              "'110-22', " +
              number + ", '2026-12-30', 10, 'emitido')");
      issued.insert(number + ",I");
    }
    const bool one_file = round % 2 == 0;
    const std::string a = (folder / ("r" + std::to_string(round) + "a.csv")).string();
    const std::string b = one_file ? a : (folder / ("r" + std::to_string(round) + "b.csv")).string();
    std::vector<std::unique_ptr<e2e::Pgw52Process>> exports;
    for (const std::string& output : {a, b}) {
      std::vector<std::string> args{"positive-pay", "--db", db_.target(), "--new", "--output", output};
      args.insert(args.end(), kAccount.begin(), kAccount.end());
      exports.push_back(std::make_unique<e2e::Pgw52Process>(args));
    }
    int written = 0;
    for (auto& p : exports) {
      const e2e::Outcome o = p->wait();
      if (o.status == 0) {
        ++written;
        continue;
      }
      // The loser of one name, or of the wait: one line, and nothing of its own written.
      EXPECT_EQ(o.status, 3) << o.err;
      EXPECT_EQ(e2e::lines_of(o.err).size(), 1u) << o.err;
      const bool named = o.err.find("el archivo " + a + " ya existe") != std::string::npos;
      EXPECT_TRUE(named || o.err.find("otra exportación de la cuenta 01-CENTRO-110-22") != std::string::npos) << o.err;
    }
    // Into one file exactly one export succeeds; into two the second may also be refused, having waited too long.
    if (one_file)
      EXPECT_EQ(written, 1);
    else
      EXPECT_GE(written, 1);
    for (const std::string& output : std::set<std::string>{a, b})
      if (fs::exists(output))
        for (const std::string& r : records(e2e::file_text(output))) delivered.insert(r);
  }
  EXPECT_EQ(std::set<std::string>(delivered.begin(), delivered.end()), issued);
  EXPECT_EQ(delivered.size(), issued.size()) << "a cheque reached two files";
  EXPECT_EQ(value("SELECT count(*) FROM CHQEXP"), std::to_string(issued.size()));
  EXPECT_EQ(value("SELECT count(DISTINCT N_CHEQUE) FROM CHQEXP"), std::to_string(issued.size()));
  for (const auto& entry : fs::directory_iterator(folder)) EXPECT_EQ(entry.path().extension(), ".csv") << entry.path();
}

// An export killed while it wrote leaves its hidden file beside the file it
// meant to write. The next export alone in the folder removes it and nothing
// else; while another user shares the folder, it stays.
TEST_F(PositivePayTest, TheNextExportRemovesWhatAKilledExportLeftAndNothingElse) {
  const fs::path folder = db_.dir().path() / "banco";
  fs::create_directory(folder);
  const std::string killed = ".ayer.csv.20270101T101010Z-0a1b2c3d.part";
  const std::set<std::string> others = {"ayer.csv.20270101T101010Z-0a1b2c3d.part", ".ayer.csv.part",
                                        ".ayer.csv.20270101T101010Z-0a1b2c3d.tmp", ".notas.20270101T1010Z-0a1b.part",
                                        "cheques-1.wmf.part"};
  for (const std::string& name : others) e2e::write_text(folder / name, "otro\n");
  e2e::write_text(folder / killed, "account,cheque_number,issue_date,amount,payee,status\r\n01-CENTRO");
  auto names = [&] {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  };
  {
    FolderClaim user(folder.string());
    user.share();
    ASSERT_EQ(export_file({"--new", "--output", (folder / "hoy.csv").string()}).status, 0);
    EXPECT_TRUE(fs::exists(folder / killed));
  }
  ASSERT_EQ(export_file({"--output", (folder / "manana.csv").string()}).status, 0);
  std::set<std::string> left = others;
  left.insert({"hoy.csv", "manana.csv"});
  EXPECT_EQ(names(), left);
}

// An export with --new that finds its file, its account missing, or another
// export of the account under way: one line, its status, the file that was
// there unchanged, no file made, nothing remembered.
TEST_F(PositivePayTest, ANewExportRefusedWritesNothingAndChangesNoFile) {
  const std::string earlier = db_.dir().file("entregado.csv");
  e2e::write_text(earlier, "la exportación de ayer\r\n");
  const std::string fresh = db_.dir().file("nuevo.csv");

  const e2e::Outcome exists = export_file({"--new", "--output", earlier});
  EXPECT_EQ(exists.status, 3);
  EXPECT_EQ(exists.err, "pgw52: el archivo " + earlier +
                            " ya existe: una exportación con --new no lo reemplaza (puede tener una exportación que "
                            "el banco aún no recibe); elija otro nombre\n");
  EXPECT_EQ(e2e::file_text(earlier), "la exportación de ayer\r\n");

  for (const bool only_new : {true, false}) {
    SCOPED_TRACE(only_new ? "--new" : "by date");
    std::vector<std::string> args{"--bank", "09", "--branch", "CENTRO", "--account", "110-22", "--output", fresh};
    if (only_new) args.emplace_back("--new");
    const e2e::Outcome missing = command("positive-pay", args);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "pgw52: la cuenta bancaria 09-CENTRO-110-22 no existe\n");
    EXPECT_EQ(missing.out, "");
    EXPECT_FALSE(fs::exists(fresh));
  }

  // Another export of the account holds it for longer than the one-second wait.
  auto other = db_.connect();
  std::string error;
  ASSERT_EQ(start_export(*other, {"01", "CENTRO", "110-22"}, true, error), ExportStart::Started) << error;
  const e2e::Outcome busy = export_file({"--new", "--output", fresh});
  EXPECT_EQ(busy.status, 3);
  EXPECT_EQ(
      busy.err,
      "pgw52: otra exportación de la cuenta 01-CENTRO-110-22 está en curso; vuelva a intentarlo cuando termine\n");
  EXPECT_FALSE(fs::exists(fresh));
  other->rollback();
  EXPECT_EQ(value("SELECT count(*) FROM CHQEXP"), "0");

  const e2e::Outcome done = export_file({"--new", "--output", fresh});
  ASSERT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(records(e2e::file_text(fresh)), (std::vector<std::string>{"1001,I", "1002,I"}));
  // Nothing new: a file of no cheques, to a name not taken yet.
  const std::string empty = db_.dir().file("vacio.csv");
  ASSERT_EQ(export_file({"--new", "--output", empty}).status, 0);
  EXPECT_EQ(e2e::file_text(empty), "account,cheque_number,issue_date,amount,payee,status\r\n");
}

}  // namespace
}  // namespace pgw52::test
