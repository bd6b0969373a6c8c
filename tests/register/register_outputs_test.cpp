// The output states of the register after runs of the built command: a check
// is "impreso" only once its page copy or print file is on disk or a printer
// took it, a notice "en bandeja" once its message lies in the outbox and
// "enviado" once a server took it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cups_server.hpp"
#include "support/mail_test_server.hpp"
#include "register/register_company.hpp"

namespace fs = std::filesystem;

namespace pgw52::test {
namespace {

class RegisterOutputsTest : public RegisterCompany {
 protected:
  // Cheque number, check output, prints and notice output of every row.
  Rows states() const {
    return rows("SELECT CNS, SALIDA_CHEQUE, CAST(IMPRESIONES AS TEXT), SALIDA_AVISO FROM CHQ ORDER BY CNS");
  }
};

const std::vector<std::string> kOrders = {"N:OP-0001", "N:OP-0002", "N:OP-0003"};

TEST_F(RegisterOutputsTest, ACheckIsPrintedOnlyWhenItsOutputReachedTheDestination) {
  struct Case {
    const char* destination;
    const char* print;  // the preview's answer
    const char* check;  // the state every check then has
    const char* prints;
  } cases[] = {
      {"MetaFile", "no", "impreso", "1"},   // the page copies are on disk
      {"Disco", "yes", "impreso", "1"},     // the print file is on disk
      {"Disco", "no", "pendiente", "0"},    // nothing printed
      {"Archivo", "no", "pendiente", "0"},  // an empty .kvt file only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.destination) + " --print " + c.print);
    TestDatabase fresh;
    load_company(fresh);
    std::vector<std::string> args{"run",
                                  "--db",
                                  fresh.target(),
                                  "--user",
                                  "tesorero",
                                  "--application",
                                  "TESORERIA",
                                  "--company",
                                  "EMP01",
                                  "--mode",
                                  "post",
                                  "--destination",
                                  c.destination,
                                  "--print",
                                  c.print,
                                  "--genprint",
                                  "Archivo_PDF",
                                  "--tmpfile",
                                  fresh.dir().file("chq")};
    args.insert(args.end(), kOrders.begin(), kOrders.end());
    const e2e::Outcome o = e2e::run_pgw52(args);
    ASSERT_NE(o.status, 2) << o.err;
    const std::string query = "SELECT SALIDA_CHEQUE, CAST(IMPRESIONES AS TEXT), SALIDA_AVISO, count(*) FROM CHQ "
                              "GROUP BY SALIDA_CHEQUE, IMPRESIONES, SALIDA_AVISO";
    EXPECT_EQ(fresh.rows(query), (Rows{{c.check, c.prints, "", "3"}})) << o.err;
  }
}

TEST_F(RegisterOutputsTest, APrinterThatTookTheJobPrintsTheChecks) {
  CupsServer& cups = CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  const e2e::Outcome o = run({"--mode", "post", "--destination", "Impresora", "--printer", CupsServer::queue, "--print",
                              "yes", "--tmpfile", base(), kOrders[0], kOrders[1]},
                             {{"CUPS_SERVER", cups.socket()}, {"CUPS_USER", "pgw52-prueba"}});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(states(), (Rows{{"OP-0001", "impreso", "1", ""}, {"OP-0002", "impreso", "1", ""}}));
}

TEST_F(RegisterOutputsTest, APageCopyThatCannotBeWrittenLeavesItsChecksPending) {
  // The name of the second page copy is taken by a folder.
  fs::create_directory(base() + "002.wmf");
  const e2e::Outcome o =
      run({"--mode", "post", "--destination", "MetaFile", "--tmpfile", base(), kOrders[0], kOrders[1], kOrders[2]});
  ASSERT_NE(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("No se pudo copiar la pagina"), std::string::npos) << o.err;
  // Page 1 holds the first two checks, page 2 the third.
  EXPECT_EQ(
      states(),
      (Rows{{"OP-0001", "impreso", "1", ""}, {"OP-0002", "impreso", "1", ""}, {"OP-0003", "pendiente", "0", ""}}));
}

TEST_F(RegisterOutputsTest, ANoticeIsInTheOutboxThenSentAndAPrintOnlyRunCountsAPrint) {
  const e2e::Outcome o =
      run({"--mode", "post", "--destination", "Email", "--tmpfile", base(), kOrders[0], kOrders[1], kOrders[2]});
  ASSERT_EQ(o.status, 0) << o.err;
  // The supplier of OP-0003 has no address: no notice is due.
  EXPECT_EQ(states(), (Rows{{"OP-0001", "impreso", "1", "en bandeja"},
                            {"OP-0002", "impreso", "1", "en bandeja"},
                            {"OP-0003", "impreso", "1", ""}}));
  const Rows files = rows("SELECT AVISO FROM CHQ WHERE SALIDA_AVISO <> '' ORDER BY CNS");
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) EXPECT_TRUE(fs::is_regular_file(f[0])) << f[0];
  EXPECT_NE(files[0][0], files[1][0]);

  // Sent from another folder, with a relative outbox: the register still knows the messages.
  TestSmtpServer server(db_.dir().path() / "inbox");
  const std::string outbox = fs::relative(db_.dir().path() / "outbox", fs::temp_directory_path()).string();
  const e2e::Outcome sent =
      e2e::run_program("sh", {"-c", "cd \"$0\" && exec \"$1\" outbox send --db \"$2\" --outbox \"$3\" --smtp \"$4\"",
                              fs::temp_directory_path().string(), PGW52_BINARY, db_.target(), outbox, server.url()});
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(server.received().size(), 2u);
  EXPECT_EQ(states(), (Rows{{"OP-0001", "impreso", "1", "enviado"},
                            {"OP-0002", "impreso", "1", "enviado"},
                            {"OP-0003", "impreso", "1", ""}}));

  // A print-only run prints the checks once more; their notices stay sent.
  const e2e::Outcome again =
      run({"--mode", "print", "--destination", "MetaFile", "--tmpfile", base("otra"), kOrders[0], kOrders[1]});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(states(), (Rows{{"OP-0001", "impreso", "2", "enviado"},
                            {"OP-0002", "impreso", "2", "enviado"},
                            {"OP-0003", "impreso", "1", ""}}));
}

TEST_F(RegisterOutputsTest, ANoticeSentDuringTheRunIsSentAndOneWithoutDatabaseIsSaid) {
  TestSmtpServer server(db_.dir().path() / "inbox");
  const std::string config = db_.dir().file("correo.toml");
  e2e::write_text(config, "[mail]\ntransport = \"smtp\"\n");
  const e2e::Outcome o = run({"--config", config, "--mode", "post", "--destination", "Email", "--smtp", server.url(),
                              "--tmpfile", base(), kOrders[0]});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(states(), (Rows{{"OP-0001", "impreso", "1", "enviado"}}));

  // Sent by outbox send without a database: the register cannot learn of it, and the user is told.
  int port = 0;
  {
    TestSmtpServer probe(db_.dir().path() / "probe");
    port = probe.port();
  }
  const e2e::Outcome kept = run({"--config", config, "--mode", "post", "--destination", "Email", "--smtp",
                                 "smtp://127.0.0.1:" + std::to_string(port), "--tmpfile", base(), kOrders[1]});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(rows("SELECT SALIDA_AVISO FROM CHQ WHERE CNS = 'OP-0002'"), (Rows{{"en bandeja"}}));
  const e2e::Outcome sent =
      e2e::run_pgw52({"outbox", "send", "--outbox", (db_.dir().path() / "outbox").string(), "--smtp", server.url()});
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_NE(sent.err.find("el registro de cheques no sabe de estos envíos (falta --db)"), std::string::npos)
      << sent.err;
  EXPECT_EQ(rows("SELECT SALIDA_AVISO FROM CHQ WHERE CNS = 'OP-0002'"), (Rows{{"en bandeja"}}));
}

// Unfinished files of the same output base that a killed run left are removed
// by the next run alone in the folder; other files stay.
TEST_F(RegisterOutputsTest, AKilledRunsUnfinishedFilesGoWithTheNextRunOfTheSameBase) {
  const std::vector<std::string> left = {base() + "_aviso001.pdf.part", base() + "001.wmf.part"};
  const std::string foreign = base("otra") + ".part";
  for (const std::string& f : left) e2e::write_text(f, "a medio escribir");
  e2e::write_text(foreign, "de otra salida");
  const e2e::Outcome o = run({"--mode", "post", "--destination", "MetaFile", "--tmpfile", base(), kOrders[0]});
  ASSERT_EQ(o.status, 0) << o.err;
  for (const std::string& f : left) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(foreign));
}

}  // namespace
}  // namespace pgw52::test
