// `pgw52 paid-import`, `pgw52 outstanding` and `pgw52 exceptions` against the
// sample company's register: the bank's paid items make issued cheques paid or
// are kept as exceptions of their kind, an import is all or nothing and may be
// repeated, a paid cheque stays paid, and the outstanding cheques are those the
// bank had not paid on the day.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/sample_company.hpp"
#include "register/register_company.hpp"

namespace pgw52::test {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kHeader = "cheque_number,paid_date,amount\r\n";

// Feeds the command files of paid items, written into the test database's directory, and compares
// its messages and the tables with what each item should have caused. Tests build a file with
// file(), run it through import() against account 02-NORTE-220-33, and take register_state()
// before and after where nothing may change.
class PaidImportTest : public RegisterCompany {
 protected:
  void SetUp() override {
    RegisterCompany::SetUp();
    // 1001 of 01-CENTRO-110-22 (1,900,000.00), 5001 (234,568.00) and 5002
    // (180,000.00) of 02-NORTE-220-33, all dated 2026-12-22.
    post({"N:OP-0001", "N:OP-0002", "G:GL-0001"});
  }
  // Returns the full path, which is also what the command's messages and the ARCHIVO column show.
  std::string file(const std::string& name, const std::string& text) const {
    const std::string path = db_.dir().file(name);
    e2e::write_text(path, text);
    return path;
  }
  // The arguments by which a command that checks access rights knows who acts, and in which
  // application and company.
  static std::vector<std::string> as(const std::string& user) {
    return {"--user", user, "--application", "TESORERIA", "--company", "EMP01"};
  }
  // `pgw52 paid-import` of account 02-NORTE-220-33 as the treasurer.
  e2e::Outcome import(const std::vector<std::string>& args, const std::string& user = "tesorero") const {
    return command("paid-import", import_args(args, user));
  }
  // Kept apart from import() so that the test with two processes can build the same command line
  // without waiting for its end. The caller's arguments go last, which leaves the file in its
  // place as the final one.
  static std::vector<std::string> import_args(const std::vector<std::string>& args, const std::string& user) {
    std::vector<std::string> all = as(user);
    all.insert(all.end(), {"--bank", "02", "--branch", "NORTE", "--account", "220-33"});
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  // What the register and the exceptions hold, for "nothing changed" checks.
  Rows register_state() const {
    // Each query has a fixed order, so two snapshots are equal when their contents are. The rows
    // of the three tables differ in length but share one list, which is only ever compared whole.
    Rows all = rows("SELECT BANCO, N_CHEQUE, ESTADO FROM CHQ ORDER BY BANCO, N_CHEQUE");
    for (const auto& r : rows("SELECT N_CHEQUE, FECHA_COBRO, VALOR_COBRO, LINEA FROM CHQPAG ORDER BY N_CHEQUE"))
      all.push_back(r);
    for (const auto& r : rows("SELECT ID, N_CHEQUE, TIPO, FECHA_COBRO, VALOR_COBRO, VALOR_EMITIDO, ESTADO FROM CHQEXC "
                              "ORDER BY ID"))
      all.push_back(r);
    return all;
  }
  Json json_of(const e2e::Outcome& o) const {
    try {
      return Json::parse(o.out);
    } catch (const std::exception&) {
      // Output that is no JSON fails the test and shows both streams. The empty array returned
      // lets the caller go on, so a caller that indexes the result should check its size first.
      ADD_FAILURE() << "no JSON: " << o.out << o.err;
      return Json::array();
    }
  }
  Json outstanding(std::vector<std::string> args) const {
    args.insert(args.end(), {"--format", "json"});
    // Expects status 0 even when nothing is outstanding, in which case the result is an empty
    // array.
    const e2e::Outcome o = command("outstanding", args);
    EXPECT_EQ(o.status, 0) << o.err;
    return json_of(o);
  }
};

TEST_F(PaidImportTest, AnIssuedChequePaidAsIssuedBecomesPaidAndASecondImportChangesNothing) {
  // Columns are found by their header names: here they come in another order, with an unknown one
  // (ref), a quoted amount and a comma inside quotes. The file also starts with a UTF-8 byte order
  // mark, which must not become part of the first name. The mark has a literal of its own because
  // \xBF followed by the a of amount would read as one longer hex escape.
  const std::string paid = file("pagados.csv", std::string("\xEF\xBB\xBF") + "amount,cheque_number,paid_date,ref\r\n" +
                                                   "\"234568.00\",5001,2026-12-28,\"A,1\"\r\n");
  const e2e::Outcome first = import({paid});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, "pgw52: pagados importados: 1 cobrados, 0 ya registrados, 0 excepciones\n");
  EXPECT_EQ(rows("SELECT ESTADO FROM CHQ WHERE N_CHEQUE = 5001"), (Rows{{"cobrado"}}));
  EXPECT_EQ(rows("SELECT FECHA_COBRO, VALOR_COBRO, USUARIO, LINEA FROM CHQPAG"),
            (Rows{{"2026-12-28", "23456800", "tesorero", "2"}}));
  const Json listed = Json::parse(command("cheques", {"--format", "json", "--bank", "02"}).out);
  // Bank 02 lists 5001 before 5002, so index 0 is the paid cheque and index 1 the one still
  // unpaid.
  EXPECT_EQ(listed[0].at("paid_date"), "2026-12-28");
  EXPECT_EQ(listed[0].at("paid_amount"), 234568.0);
  EXPECT_EQ(listed[1].at("paid_date"), "");
  const e2e::Outcome show = e2e::run_pgw52({"cheque", "show", "--db", db_.target(), "--bank", "02", "--branch", "NORTE",
                                            "--account", "220-33", "--number", "5001", "--format", "json"});
  ASSERT_EQ(show.status, 0) << show.err;
  const Json shown = Json::parse(show.out);
  EXPECT_EQ(shown.at("paid_date"), "2026-12-28");
  EXPECT_EQ(shown.at("paid_amount"), 234568.0);

  const Rows after_first = register_state();
  // An item with the same cheque, date and amount as the one recorded is counted as already
  // registered, which is a success and no exception.
  const e2e::Outcome again = import({paid, "--format", "json"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "pgw52: pagados importados: 0 cobrados, 1 ya registrados, 0 excepciones\n");
  EXPECT_EQ(json_of(again), Json::parse(R"([{"number": "5001", "paid_date": "2026-12-28", "amount": 234568.0,
      "outcome": "ya registrado", "exception": ""}])"));
  EXPECT_EQ(register_state(), after_first);
}

// The file's name is kept whole, in characters Windows-1252 has no place for.
TEST_F(PaidImportTest, TheImportKeepsTheFilesNameWholeInPaidItemsAndExceptions) {
  // Item 5001 is paid as issued and 9999 was never issued, so the one file leaves a row in each of
  // the two tables.
  const std::string paid =
      file("pagados-łódź.csv", std::string(kHeader) + "5001,2026-12-28,234568.00\r\n9999,2026-12-28,1.5\r\n");
  const e2e::Outcome o = import({paid});
  EXPECT_EQ(o.status, 1) << o.err;
  // UNION ALL keeps both equal names; a plain UNION would merge them into one row and could hide a
  // missing one.
  EXPECT_EQ(rows("SELECT ARCHIVO FROM CHQPAG UNION ALL SELECT ARCHIVO FROM CHQEXC"), (Rows{{paid}, {paid}}));
  const e2e::Outcome listed = command("exceptions", {});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("pagados-łódź.csv:3"), std::string::npos) << listed.out;
}

TEST_F(PaidImportTest, BeingPaidIsNoNewsForTheNextPositivePayExport) {
  const std::vector<std::string> account{"--bank", "02", "--branch", "NORTE", "--account", "220-33", "--new"};
  // This first export takes in the account's cheques, so the one after the payment has only the
  // payment as a possible change.
  ASSERT_EQ(command("positive-pay", account).status, 0);
  ASSERT_EQ(import({file("p.csv", std::string(kHeader) + "5001,2026-12-28,234568.00\r\n")}).status, 0);
  const e2e::Outcome after = command("positive-pay", account);
  ASSERT_EQ(after.status, 0) << after.err;
  // Nothing new still gives status 0 and the header line, not an empty output.
  EXPECT_EQ(after.out, "account,cheque_number,issue_date,amount,payee,status\r\n");
}

TEST_F(PaidImportTest, EveryOtherPaidItemIsAnExceptionOfItsKind) {
  // Two more cheques are put straight into the register to be paid wrongly. VALOR in CHQ is in
  // whole units, 100 here, while the exception's VALOR_EMITIDO below is in cents, 10000.
  db_.sql("INSERT INTO CHQ (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, VALOR, FECHA, ESTADO) VALUES "
          "('02', 'NORTE', '220-33', 5003, 100, '2026-12-22', 'emitido'), "
          "('02', 'NORTE', '220-33', 5004, 50, '2026-12-22', 'emitido')");
  // 5002 is voided before the import, so its payment meets a cheque that is no longer good.
  const e2e::Outcome voided = e2e::run_pgw52({"cheque", "void", "--db", db_.target(), "--user", "tesorero",
                                              "--application", "TESORERIA", "--bank", "02", "--branch", "NORTE",
                                              "--account", "220-33", "--number", "5002", "--reason", "extraviado"});
  ASSERT_EQ(voided.status, 0) << voided.err;
  const std::string paid =
      file("pagados.csv", std::string(kHeader) + "5001,2026-12-28,234568.00\r\n"  // paid
                                                 "5001,2026-12-29,234568.00\r\n"  // the same cheque again
                                                 "5002,2026-12-28,180000.00\r\n"  // voided before
                                                 "5003,2026-12-28,100.01\r\n"     // one cent more
                                                 "5004,2026-12-21,50\r\n"         // a day before its date
                                                 "9999,2026-12-28,1.5\r\n");      // never issued
  const e2e::Outcome o = import({paid, "--format", "json"});
  // Status 1 reports the exceptions, but the good item is kept: all or nothing concerns files that
  // cannot be read, not items that do not fit.
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.err, "pgw52: pagados importados: 1 cobrados, 0 ya registrados, 5 excepciones\n");
  struct Case {
    const char* number;
    const char* outcome;
    const char* kind;
  } cases[] = {{"5001", "cobrado", ""},
               {"5001", "excepcion", "cobrado dos veces"},
               {"5002", "excepcion", "anulado"},
               {"5003", "excepcion", "valor distinto"},
               {"5004", "excepcion", "cobrado antes de emitido"},
               {"9999", "excepcion", "no emitido"}};
  const Json results = json_of(o);
  // Stops here on a wrong size, since the loop indexes the results by the cases.
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].number);
    EXPECT_EQ(results[i].at("number"), cases[i].number);
    EXPECT_EQ(results[i].at("outcome"), cases[i].outcome);
    EXPECT_EQ(results[i].at("exception"), cases[i].kind);
  }
  EXPECT_EQ(rows("SELECT N_CHEQUE, TIPO, VALOR_COBRO, VALOR_EMITIDO, LINEA, ESTADO FROM CHQEXC ORDER BY ID"),
            (Rows{{"5001", "cobrado dos veces", "23456800", "23456800", "3", "abierta"},
                  {"5002", "anulado", "18000000", "18000000", "4", "abierta"},
                  {"5003", "valor distinto", "10001", "10000", "5", "abierta"},
                  {"5004", "cobrado antes de emitido", "5000", "5000", "6", "abierta"},
                  {"9999", "no emitido", "150", "0", "7", "abierta"}}));
  // An exception leaves the cheque's state alone: the voided one stays voided and the two paid
  // wrongly stay issued.
  EXPECT_EQ(rows("SELECT N_CHEQUE, ESTADO FROM CHQ WHERE BANCO = '02' ORDER BY N_CHEQUE"),
            (Rows{{"5001", "cobrado"}, {"5002", "anulado"}, {"5003", "emitido"}, {"5004", "emitido"}}));

  // The same file again keeps no exception twice and tells of none.
  const Rows before = register_state();
  const e2e::Outcome again = import({paid});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "");
  // The six already registered are the one paid item and the five exceptions. With nothing new to
  // tell, the status is back to 0.
  EXPECT_EQ(again.err, "pgw52: pagados importados: 0 cobrados, 6 ya registrados, 0 excepciones\n");
  EXPECT_EQ(register_state(), before);

  const Json listed = json_of(command("exceptions", {"--format", "json"}));
  ASSERT_EQ(listed.size(), 5u);
  // Ids start at 1 and follow the order of the file, so the third exception is 5003. The cents of
  // the table come back as decimals, 10001 as 100.01.
  EXPECT_EQ(listed[2], Json::parse(R"({"id": 3, "bank": "02", "branch": "NORTE", "account": "220-33",
      "number": "5003", "kind": "valor distinto", "paid_date": "2026-12-28", "amount": 100.01,
      "issued_amount": 100.0, "state": "abierta", "note": ""})"));
}

// Two clerks import the paid items of two files at the same moment: each
// import ends as it would alone, and every exception is kept once, under an
// id of its own.
TEST_F(PaidImportTest, TwoImportsAtOnceBothKeepEveryExceptionOnce) {
  // The files hold cheques 10000 to 10299 and 20000 to 20299, none of them in the register, so
  // each item becomes an exception and both processes write to CHQEXC for their whole run.
  constexpr int kItems = 300;
  std::string first_text = kHeader, second_text = kHeader;
  for (int i = 0; i < kItems; ++i) {
    first_text += std::to_string(10000 + i) + ",2026-12-28,1.00\r\n";
    second_text += std::to_string(20000 + i) + ",2026-12-28,2.00\r\n";
  }
  const std::string first = file("primero.csv", first_text), second = file("segundo.csv", second_text);
  // Starts the process and returns without waiting for it. Calling wait() in here would run the
  // two imports one after the other and test nothing about their meeting.
  auto start = [&](const std::string& path) {
    std::vector<std::string> all{"paid-import", "--db", db_.target()};
    // The vector returned by import_args lives until the loop ends, so its strings can be moved
    // out.
    for (std::string& a : import_args({path}, "tesorero")) all.push_back(std::move(a));
    return std::make_unique<e2e::Pgw52Process>(all);
  };
  // Both are started before either is waited for; the order of the waits below does not matter.
  auto one = start(first), two = start(second);
  for (auto* p : {one.get(), two.get()}) {
    const e2e::Outcome o = p->wait();
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err,
              "pgw52: pagados importados: 0 cobrados, 0 ya registrados, " + std::to_string(kItems) + " excepciones\n");
  }
  // 600 rows and 600 different ids together mean that no id was given out twice.
  EXPECT_EQ(value("SELECT COUNT(*) FROM CHQEXC"), std::to_string(2 * kItems));
  EXPECT_EQ(value("SELECT COUNT(DISTINCT ID) FROM CHQEXC"), std::to_string(2 * kItems));
  // 300 different cheques for each file, with 600 rows in all, leave no room for an item kept
  // twice or lost.
  EXPECT_EQ(rows("SELECT ARCHIVO, COUNT(DISTINCT N_CHEQUE) FROM CHQEXC GROUP BY ARCHIVO ORDER BY ARCHIVO"),
            (Rows{{first, std::to_string(kItems)}, {second, std::to_string(kItems)}}));
}

TEST_F(PaidImportTest, ATableLineTellsEachNewException) {
  const e2e::Outcome o = import({file("p.csv", std::string(kHeader) + "5001,2026-12-28,234568.10\r\n")});
  EXPECT_EQ(o.status, 1) << o.err;
  // The line names the file and the item's line, then the paid amount beside the issued one, here
  // ten cents apart.
  EXPECT_EQ(o.out, db_.dir().file("p.csv") +
                       ":2: cheque 02-NORTE-220-33 5001 pagado el 2026-12-28 por 234,568.10: valor distinto "
                       "(emitido por 234,568.00)\n");
}

TEST_F(PaidImportTest, ALineThatDoesNotReadImportsNothingAndNamesFileAndLine) {
  // The comma in 180.000,00 splits the amount, giving four fields. 50O2 has a letter O in place of
  // a zero, and 2026-02-30 has the right shape but is no day of the calendar. The last case opens
  // a quote that never closes.
  struct Case {
    std::string line, reason;
  } cases[] = {
      {"5002,2026-12-28,180000.001", "el valor «180000.001» no es un número con a lo más dos decimales tras «.»"},
      {"5002,2026-12-28,180.000,00", "tiene 4 campos y el encabezado 3"},
      {"50O2,2026-12-28,180000.00", "el número de cheque «50O2» no es un número entero positivo"},
      {"5002,2026-02-30,180000.00", "la fecha de pago «2026-02-30» no es una fecha %Y-%m-%d"},
      {"5002,2026-12-28,-5.00", "el valor «-5.00» no es un número con a lo más dos decimales tras «.»"},
      {"5002,2026-12-28,\"180000.00", "un campo entre comillas no se cierra"},
  };
  const Rows before = register_state();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string path = file("malo.csv", std::string(kHeader) + "5001,2026-12-28,234568.00\r\n" + c.line + "\r\n");
    const e2e::Outcome o = import({path});
    // A file that does not read gives status 2, unlike the status 1 of a file that reads but has
    // exceptions.
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.err, "pgw52: " + path + ":3: " + c.reason + "\n");
    EXPECT_EQ(register_state(), before);
  }
}

TEST_F(PaidImportTest, AConfiguredFixedWidthLayoutWithHeaderAndTrailerReadsItsBanksFile) {
  // The layout is looked up under the bank given with --bank. start counts from 1: a line has its
  // cheque number in characters 2 to 9, the date in 10 to 17 and the amount in 18 to 29. With an
  // empty decimal_point the last two digits are the cents, so 000023456800 is 234,568.00.
  const std::string config = file("pgw52.toml", R"([paid_items.bank."02"]
format = "fixed"
header_lines = 1
trailer_lines = 1
date_format = "%d%m%Y"
decimal_point = ""
columns = [
  { field = "cheque_number", start = 2, width = 8 },
  { field = "paid_date", start = 10, width = 8 },
  { field = "amount", start = 18, width = 12 },
]
)");
  // The first and last lines fall to header_lines and trailer_lines; read as items they would stop
  // the import.
  const std::string paid = file("pagados.txt", "H22033        20261230\n"
                                               "D0000500128122026000023456800\n"
                                               "D0000500229122026000018000000\n"
                                               "T000002000041456800\n");
  const e2e::Outcome o = import({"--config", config, paid});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "pgw52: pagados importados: 2 cobrados, 0 ya registrados, 0 excepciones\n");
  EXPECT_EQ(rows("SELECT N_CHEQUE, FECHA_COBRO, VALOR_COBRO FROM CHQPAG ORDER BY N_CHEQUE"),
            (Rows{{"5001", "2026-12-28", "23456800"}, {"5002", "2026-12-29", "18000000"}}));

  // A line too short for its columns stops the import.
  const std::string cut = file("corto.txt", "H\nD00005001281220260000234\nT\n");
  const e2e::Outcome short_line = import({"--config", config, cut});
  EXPECT_EQ(short_line.status, 2);
  // The cut line has 1 + 8 + 8 + 7 = 24 characters, and the amount needs them up to 18 + 12 - 1 =
  // 29. The line number counts the header.
  EXPECT_EQ(short_line.err,
            "pgw52: " + cut + ":2: la línea tiene 24 caracteres y la columna amount llega hasta el 29\n");
}

TEST_F(PaidImportTest, WithoutTheAccessRowNothingIsImportedOrResolved) {
  const std::string paid = file("pagados.csv", std::string(kHeader) + "9999,2026-12-28,1.00\r\n");
  // Needs the right that is taken away next, and leaves exception 1 behind for the attempt to
  // resolve it.
  ASSERT_EQ(import({paid}).status, 1);  // one exception, to resolve
  db_.sql("DELETE FROM PRM WHERE PROCESO = 'PGW52CONCILIA'");
  const Rows before = register_state();
  // The item fits 5001 exactly, so only the missing right keeps the cheque from becoming paid.
  const e2e::Outcome o = import({file("otro.csv", std::string(kHeader) + "5001,2026-12-28,234568.00\r\n")});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "pgw52: el usuario tesorero no tiene acceso al proceso PGW52CONCILIA de la aplicación TESORERIA\n");
  std::vector<std::string> resolve = as("tesorero");
  // The word resolve goes first as the subcommand, before the arguments that say who acts.
  resolve.insert(resolve.begin(), "resolve");
  resolve.insert(resolve.end(), {"--id", "1", "--note", "revisado"});
  const e2e::Outcome r = command("exceptions", resolve);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("PGW52CONCILIA"), std::string::npos) << r.err;
  // Neither attempt left a trace: 5001 is still issued and exception 1 still open.
  EXPECT_EQ(register_state(), before);
}

TEST_F(PaidImportTest, APaidChequeCanBeNeitherVoidedCancelledNorPrintedAgain) {
  ASSERT_EQ(import({file("p.csv", std::string(kHeader) + "5001,2026-12-28,234568.00\r\n")}).status, 0);
  // The books are copied after the payment and before the attempts, in a fixed order, so a
  // reversal entry written by any of them would show at the end.
  const Rows books = rows("SELECT COMPROBANTE, CUENTA, TIPO, VALOR FROM MCH ORDER BY COMPROBANTE, CUENTA, TIPO");
  for (const char* action : {"void", "cancel"}) {
    SCOPED_TRACE(action);
    const e2e::Outcome o = e2e::run_pgw52({"cheque", action, "--db", db_.target(), "--user", "tesorero",
                                           "--application", "TESORERIA", "--bank", "02", "--branch", "NORTE",
                                           "--account", "220-33", "--number", "5001", "--reason", "error"});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, "pgw52: el cheque 02-NORTE-220-33 5001 ya fue cobrado\n");
  }
  // Nor is its check printed again: a second paper for a payment the bank made.
  const e2e::Outcome reprint =
      command("reprint", {"--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01", "--destination",
                          "MetaFile", "--tmpfile", base("re"), "N:OP-0002"});
  EXPECT_EQ(reprint.status, 1);
  EXPECT_EQ(reprint.err, "pgw52: el cheque 5001 de la orden N:OP-0002 ya fue cobrado y no se imprime de nuevo\n");
  // The count of prints is still 1, the one from when the order was posted.
  EXPECT_EQ(rows("SELECT ESTADO, IMPRESIONES FROM CHQ WHERE N_CHEQUE = 5001"), (Rows{{"cobrado", "1"}}));
  EXPECT_EQ(rows("SELECT COMPROBANTE, CUENTA, TIPO, VALOR FROM MCH ORDER BY COMPROBANTE, CUENTA, TIPO"), books);
}

TEST_F(PaidImportTest, OutstandingAreTheChequesNotPaidOnTheDayWithTheirAge) {
  ASSERT_EQ(import({file("p.csv", std::string(kHeader) + "5001,2026-12-28,234568.00\r\n")}).status, 0);
  // 5002 is voided on 2026-12-30, so it was still outstanding on the 27th and 28th but no longer
  // on 2027-01-05. The listing goes by the moment of the void, not by the state of today.
  db_.sql("UPDATE CHQ SET ESTADO = 'anulado', MOMENTO_ANULA = '2026-12-30T09:00:00' WHERE N_CHEQUE = 5002");
  // The limit that a bare --stale takes from the configuration; a number after --stale is given on
  // the command line instead.
  const std::string config = file("pgw52.toml", "[register]\nstale_days = 12\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> numbers;  // with their ages
  } cases[] = {
      {{"--as-of", "2026-12-21"}, {}},                                 // before any was issued
      {{"--as-of", "2026-12-27"}, {"1001:5", "5001:5", "5002:5"}},     // before the payment
      {{"--as-of", "2026-12-28"}, {"1001:6", "5002:6"}},               // paid on the day
      {{"--as-of", "2027-01-05"}, {"1001:14"}},                        // and voided since
      {{"--as-of", "2027-01-05", "--bank", "02"}, {}},                 //
      {{"--as-of", "2027-01-05", "--stale", "13"}, {"1001:14"}},       //
      {{"--as-of", "2027-01-05", "--stale", "14"}, {}},                // older than, not as old as
      {{"--as-of", "2027-01-03", "--stale", "--config", config}, {}},  // 12 days: not older than 12
      {{"--as-of", "2027-01-04", "--stale", "--config", config}, {"1001:13"}},
      {{"--as-of", "2027-01-04", "--stale"}, {}},  // 180 by default
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> got;
    // Number and age are joined, as in 1001:5, so one comparison covers which cheques are listed,
    // their order and their ages.
    for (const Json& o : outstanding(c.args))
      got.push_back(o.at("number").get<std::string>() + ":" + std::to_string(o.at("age_days").get<long>()));
    EXPECT_EQ(got, c.numbers);
  }
  const Json one = outstanding({"--as-of", "2026-12-27", "--account", "220-33"});
  ASSERT_EQ(one.size(), 2u);
  // A cheque paid after the day asked for is listed as outstanding on that day, but with its
  // present state and payment date, so a reader can see that it has been paid since.
  EXPECT_EQ(one[0].at("paid_date"), "2026-12-28");  // paid after the day
  EXPECT_EQ(one[0].at("state"), "cobrado");

  const e2e::Outcome table = command("outstanding", {"--as-of", "2026-12-27"});
  ASSERT_EQ(table.status, 0) << table.err;
  const auto lines = e2e::lines_of(table.out);
  // Titles, a rule, three cheques, a rule and one total for each account make eight lines.
  ASSERT_EQ(lines.size(), 8u) << table.out;
  EXPECT_EQ(lines[6], "01-CENTRO-110-22       1 cheque   Valor 1,900,000.00");
  // 234,568 + 180,000 = 414,568; the day lies before the payment and the void, so both cheques
  // count.
  EXPECT_EQ(lines[7], "02-NORTE-220-33        2 cheques   Valor 414,568.00");
}

TEST_F(PaidImportTest, ResolvingAnExceptionKeepsTheNoteWhoAndWhen) {
  ASSERT_EQ(import({file("p.csv", std::string(kHeader) + "9999,2026-12-28,1.00\r\n8888,2026-12-28,2.00\r\n")}).status,
            1);
  // Returns the outcome without checking it, because the same call serves the resolution that
  // succeeds and those refused.
  auto resolve = [&](const std::string& id, const std::string& note) {
    std::vector<std::string> args = as("tesorero");
    args.insert(args.begin(), "resolve");
    args.insert(args.end(), {"--id", id, "--note", note});
    return command("exceptions", args);
  };
  const e2e::Outcome done = resolve("1", "el banco reversó el pago");
  ASSERT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(rows("SELECT ESTADO, NOTA, RESUELTO_POR FROM CHQEXC WHERE ID = 1"),
            (Rows{{"resuelta", "el banco reversó el pago", "tesorero"}}));
  EXPECT_NE(value("SELECT MOMENTO_RESUELTO FROM CHQEXC WHERE ID = 1"), "");
  // --open leaves out the exception just resolved, so only the second item's remains.
  const Json open = json_of(command("exceptions", {"--open", "--format", "json"}));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].at("number"), "8888");

  // An exception already resolved or not found is refused with status 1. A note of blanks is a
  // wrong argument, status 2, even though exception 2 is open and could be resolved.
  struct Case {
    std::string id, note;
    int status;
    std::string err;
  } refusals[] = {{"1", "otra vez", 1, "pgw52: la excepción 1 ya está resuelta\n"},
                  {"7", "nota", 1, "pgw52: no hay excepción 7\n"},
                  {"2", "  ", 2, "pgw52: --note no puede estar en blanco\n"}};
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.id);
    const e2e::Outcome o = resolve(c.id, c.note);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
  }
  // The refused second attempt has not replaced the first note, and exception 2 is still open
  // without one.
  EXPECT_EQ(rows("SELECT ID, ESTADO, NOTA FROM CHQEXC ORDER BY ID"),
            (Rows{{"1", "resuelta", "el banco reversó el pago"}, {"2", "abierta", ""}}));
}

}  // namespace
}  // namespace pgw52::test
