// The exit status of `pgw52 run` and what each early end leaves behind.
#include <gtest/gtest.h>

#include "app/sample_company.hpp"

namespace pgw52::e2e {
namespace {

// Runs the real program against a throwaway sample company and checks its exit status together
// with what it printed and what it left on disk. Status 2 stands for bad arguments, files or
// databases, 1 for a run that ends before any order is handled, and 0 for a run that reached the
// orders, even if each one failed. The cases for status 2 in the first test come from a table and
// compare a snapshot taken before the run with one taken after it. The later tests build one
// situation each and check exact messages, file lists or database values.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // after `run --db DB` and the sample user's flags
  const char* said;               // part of the one line on standard error
};

// Everything a run could have written: the files of the folder and the database.
struct Snapshot {
  std::vector<std::string> files;
  std::string database;
  bool operator==(const Snapshot&) const = default;
};

// Files are held by name and only the database by content, so equality detects files that appear
// or vanish and rows that change, but not a rewrite of some other file.
Snapshot snapshot(const SampleCompany& c) { return {files_below(c.folder()), database_dump(c.db())}; }

TEST(Pgw52ExitStatus, UsageAndConfigurationErrorsAreOneLineExit2AndWriteNothing) {
  // Serves only to build the paths in the table; no run uses this company.
  SampleCompany probe;
  const std::string dest = "--destination", base = probe.base();
  const std::vector<UsageCase> cases = {
      {"unknown flag", {"--bogus", dest, "MetaFile", "--tmpfile", base, "N:OP-0001"}, "--bogus"},
      {"order without colon", {dest, "MetaFile", "--tmpfile", base, "N:OP-0001", "OP-1"}, "OP-1"},
      {"order with empty consecutive", {dest, "MetaFile", "--tmpfile", base, "N:"}, "N:"},
      {"mode other than post or print",
       {"--mode", "posting", dest, "MetaFile", "--tmpfile", base, "N:OP-0001"},
       "--mode"},
      {"output folder that does not exist",
       {dest, "MetaFile", "--tmpfile", (probe.folder() / "no-such-folder" / "cheques").string(), "N:OP-0001"},
       "no-such-folder"},
      {"copies out of range", {"--copies", "0", dest, "MetaFile", "--tmpfile", base, "N:OP-0001"}, "--copies"},
      {"print other than yes or no",
       {"--print", "quizas", dest, "MetaFile", "--tmpfile", base, "N:OP-0001"},
       "--print"},
      {"orders file that does not exist",
       {"--orders", (probe.folder() / "missing.txt").string(), dest, "MetaFile", "--tmpfile", base},
       "missing.txt"},
      {"summary in a folder that does not exist",
       {dest, "MetaFile", "--tmpfile", base, "--summary", (probe.folder() / "no-such-folder" / "r.json").string(),
        "N:OP-0001"},
       "--summary"},
      {"configuration file that does not exist",
       {"--config", (probe.folder() / "missing.toml").string(), dest, "MetaFile", "--tmpfile", base, "N:OP-0001"},
       "missing.toml"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new company for each case keeps anything a failing case wrote out of the next case's
    // snapshots.
    SampleCompany company;
    std::vector<std::string> args = c.args;
    // Only arguments that begin with the probe's folder change: with folders /tmp/a and /tmp/b,
    // "/tmp/a/missing.txt" becomes "/tmp/b/missing.txt", while "--mode" and "N:OP-0001" stay as
    // they are. Without this step a stray output would land in the probe's folder, where the
    // snapshots do not look.
    for (std::string& a : args)  // the paths of the probe's folder, moved to this company's folder
      if (a.rfind(probe.folder().string(), 0) == 0)
        a = company.folder().string() + a.substr(probe.folder().string().size());
    const Snapshot before = snapshot(company);
    const Outcome o = company.run(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    ASSERT_EQ(lines_of(o.err).size(), 1u) << o.err;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    EXPECT_TRUE(snapshot(company) == before) << "something was written";
  }
}

// A mistyped command is named as typed, with the commands there are.
TEST(Pgw52ExitStatus, AnUnknownCommandNamesItselfAndTheCommands) {
  const Outcome o = run_pgw52({"cheqes", "--db", "x"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "pgw52: comando desconocido: 'cheqes'; los comandos son: init, run, outbox, cheques, positive-pay, "
                   "pending, cheque, reprint, paid-import, outstanding, exceptions, calibrate (vea pgw52 --help)\n");
}

// The help of a run speaks of what the clerk gives, not of the fields it lands in.
TEST(Pgw52ExitStatus, RunHelpHasNoInternalNames) {
  const Outcome o = run_pgw52({"run", "--help"});
  EXPECT_EQ(o.status, 0);
  for (const char* internal : {"KVT:", "GLO:"}) EXPECT_EQ(o.out.find(internal), std::string::npos) << o.out;
}

// A wrong orders file or a stray argument gives one short, printable line:
// at most 80 characters of the bad input, control characters escaped.
TEST(Pgw52ExitStatus, BadInputIsQuotedShortAndPrintable) {
  SampleCompany company;
  // The literals are joined with + because a hex escape takes every hex digit that follows: an 'A'
  // written straight after \x02 would become part of that escape. The result is 306 bytes: 2
  // control characters, 300 letters and a 4-byte terminal sequence.
  const std::string junk = "\x01\x02" + std::string(300, 'A') + "\x1B[2J";
  // The bad line sits between two well-formed orders and ends in \r\n, so a carriage return copied
  // into the message would fail the printable check below.
  write_text(company.folder() / "ordenes.bin", "N:OP-0001\n" + junk + "\r\nN:OP-0002\n");
  const std::vector<std::vector<std::string>> sources = {
      {junk},                                                     // an order on the command line
      {"--orders", (company.folder() / "ordenes.bin").string()},  // a line of an orders file
      {"--" + junk},                                              // a flag nobody knows
  };
  for (const auto& source : sources) {
    std::vector<std::string> args{"--destination", "MetaFile", "--tmpfile", company.base()};
    args.insert(args.end(), source.begin(), source.end());
    const Outcome o = company.run(args);
    SCOPED_TRACE(o.err);
    EXPECT_EQ(o.status, 2);
    ASSERT_EQ(lines_of(o.err).size(), 1u);
    // The message must show the start of the bad input, with each control byte spelled as a
    // backslash, x and two digits.
    EXPECT_NE(o.err.find("\\x01\\x02AAAA"), std::string::npos);
    // The input has 300 letters in a row, so a run of 81 would prove that the quote went past its
    // limit of 80.
    EXPECT_EQ(o.err.find(std::string(81, 'A')), std::string::npos);
    EXPECT_LT(o.err.size(), 200u);
    // The last byte, the newline, is left out; writing i + 1 < size() also avoids wrapping below
    // zero on an empty text. The cast keeps bytes from 0x80 up from comparing as negative where
    // char is signed.
    for (std::size_t i = 0; i + 1 < o.err.size(); ++i) EXPECT_GE((unsigned char)o.err[i], 0x20u) << i;
  }
}

// The mark that some editors put at the start of a UTF-8 file is not part of the first order.
TEST(Pgw52ExitStatus, AnOrdersFileThatStartsWithAByteOrderMarkReadsItsFirstOrder) {
  SampleCompany company;
  // The escape \xBF ends before N because N is not a hex digit, so the three mark bytes and the
  // order can share one literal.
  write_text(company.folder() / "ordenes.txt", "\xEF\xBB\xBFN:OP-0001\r\nN:OP-0002\r\n");
  const Outcome o = company.run({"--destination", "MetaFile", "--mode", "post", "--tmpfile", company.base(), "--orders",
                                 (company.folder() / "ordenes.txt").string()});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(company.rru(), std::vector<std::string>{});
  // If the mark stayed attached to the first order, only OP-0002 would be posted and the count
  // would be 1.
  EXPECT_EQ(company.scalar("SELECT count(*) FROM CIG WHERE CONTABILIZADO = 1 AND CNSCIG IN ('OP-0001', 'OP-0002')"),
            "2");
}

TEST(Pgw52ExitStatus, MissingDatabaseFileIsExit2AndNoFileIsCreated) {
  SampleCompany company;
  const std::string missing = (company.folder() / "nope.db").string();
  // The whole command line is spelled out here because the run must name a database other than the
  // company's own.
  const Outcome o = run_pgw52({"run", "--db", missing, "--user", "tesorero", "--application", "TESORERIA",
                               "--destination", "MetaFile", "--tmpfile", company.base(), "N:OP-0001"});
  EXPECT_EQ(o.status, 2);
  ASSERT_EQ(lines_of(o.err).size(), 1u) << o.err;
  EXPECT_NE(o.err.find("nope.db"), std::string::npos) << o.err;
  // The exact list fails both if nope.db was created and if any output was written.
  EXPECT_EQ(files_below(company.folder()), std::vector<std::string>{"empresa.db"});
}

TEST(Pgw52ExitStatus, DatabaseWithoutTheTablesIsExit2AndKeepsItsContent) {
  SampleCompany company;
  const std::string other = (company.folder() / "otra.db").string();
  run_sql(other, "CREATE TABLE NOTAS (TEXTO TEXT); INSERT INTO NOTAS VALUES ('no es de la corrida');");
  const std::string before = database_dump(other);
  const Outcome o = run_pgw52({"run", "--db", other, "--user", "tesorero", "--application", "TESORERIA",
                               "--destination", "MetaFile", "--tmpfile", company.base(), "N:OP-0001"});
  EXPECT_EQ(o.status, 2);
  ASSERT_EQ(lines_of(o.err).size(), 1u) << o.err;
  EXPECT_NE(o.err.find("pgw52 init --db"), std::string::npos) << o.err;
  EXPECT_EQ(database_dump(other), before);
  // otra.db now lies in the folder too, so this looks for output names instead of comparing with a
  // one-file list.
  for (const std::string& f : files_below(company.folder())) EXPECT_EQ(f.find("cheques"), std::string::npos) << f;
}

TEST(Pgw52ExitStatus, EmptySelectionIsTheMessageLineAndExit1WithNoPages) {
  SampleCompany company;
  // Naming no order at all passes the argument checks, so the run ends with 1 and not with the 2
  // of a usage error.
  const Outcome o = company.run({"--destination", "MetaFile", "--tmpfile", company.base()});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.notes(), "Revise: No existen Comprobantes para Generar\n");
  // Only the start of the closing line is compared, since the text after "corrida " is left open.
  EXPECT_EQ(o.closing().rfind("pgw52: Corrida no completada: corrida ", 0), 0u) << o.err;
  EXPECT_EQ(files_below(company.folder()), std::vector<std::string>{"empresa.db"});
}

TEST(Pgw52ExitStatus, UserWithoutAccessExits1WithOnlyTheRefusalAndNoFile) {
  SampleCompany company;
  const std::string before = database_dump(company.db());
  const Outcome o =
      run_pgw52({"run", "--db", company.db(), "--user", "cajero", "--application", "TESORERIA", "--company", "EMP01",
                 "--destination", "Archivo", "--tmpfile", company.base(), "N:OP-0001"});
  EXPECT_EQ(o.status, 1);
  ASSERT_EQ(lines_of(o.notes()).size(), 1u) << o.err;
  EXPECT_EQ(o.err.rfind("Acceso Denegado: ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find("cajero"), std::string::npos) << o.err;
  EXPECT_EQ(files_below(company.folder()), std::vector<std::string>{"empresa.db"});
  // A refused user must leave no trace in the database either, so the whole dump is compared.
  EXPECT_EQ(database_dump(company.db()), before);
}

// Without a terminal and without --destination the device choice says in one
// line why it was cancelled; the run adds nothing of its own.
TEST(Pgw52ExitStatus, DeviceChoiceWithNobodyToAskSaysWhatToGiveAndExits1) {
  SampleCompany company;
  const Outcome o = company.run({"--tmpfile", company.base(), "N:OP-0001"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.notes(), "Elección del dispositivo cancelada: no hay terminal; indique --destination\n");
  EXPECT_EQ(o.closing().rfind("pgw52: Corrida no completada: corrida ", 0), 0u) << o.closing();
  EXPECT_EQ(o.closing().find("destino"), std::string::npos) << o.closing();
  EXPECT_EQ(files_below(company.folder()), std::vector<std::string>{"empresa.db"});
  EXPECT_EQ(company.scalar("SELECT CONTABILIZADO FROM CIG WHERE CNSCIG = 'OP-0001'"), "0");
}

TEST(Pgw52ExitStatus, RunThatReachesTheOrderCycleExits0EvenWhenEveryOrderFails) {
  SampleCompany company;
  // Neither consecutive exists; one is an N: order and the other a G: order, so both lookups fail.
  const Outcome o = company.run(
      {"--destination", "MetaFile", "--mode", "post", "--tmpfile", company.base(), "N:OP-9999", "G:GL-9999"});
  EXPECT_EQ(o.signal, 0) << o.err;
  EXPECT_EQ(o.status, 0) << o.err;
  // The messages are expected in the order in which the orders were given.
  EXPECT_EQ(company.rru(), (std::vector<std::string>{"ERROR ORDEN NO ENCONTRADA PARA CONSECUTIVO OP-9999",
                                                     "ERROR ORDEN GLOBAL NO ENCONTRADA PARA CONSECUTIVO GL-9999"}));
  // Status 0 does not promise output: with no order found, neither a first page nor a page list
  // may exist.
  EXPECT_FALSE(std::filesystem::exists(company.base() + "001.wmf"));
  EXPECT_FALSE(std::filesystem::exists(company.base() + ".wkv"));
}

}  // namespace
}  // namespace pgw52::e2e
