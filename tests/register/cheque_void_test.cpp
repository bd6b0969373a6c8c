// `pgw52 cheque void|cancel` and `pgw52 reprint` of named orders: a void
// cheque keeps its number, a reissue takes the account's next number and is
// printed, a cancel posts a balanced reversal and frees the order, and a void
// cheque is never printed again; refusals change nothing.
#include <gtest/gtest.h>

#include "register/register_company.hpp"

namespace pgw52::test {
namespace {

// Starts from two posted and printed cheques on different accounts, and runs the cheque command on
// them. state() and books() are the snapshots of register and ledger that tests compare before and
// after a command.
class ChequeVoidTest : public RegisterCompany {
 protected:
  void SetUp() override {
    RegisterCompany::SetUp();
    // The order of the list matters: OP-0001 becomes voucher 1 and GL-0001 voucher 2, so the next
    // voucher, the reversal in the cancel test, is 3.
    post({"N:OP-0001", "G:GL-0001"});  // cheque 1001 of 01-CENTRO-110-22, 5001 of 02-NORTE-220-33
  }
  e2e::Outcome cheque(const std::string& action, const std::string& number, std::vector<std::string> more = {},
                      const std::string& user = "tesorero") const {
    std::vector<std::string> args{action,  "--db",          db_.target(),     "--user",
                                  user,    "--application", "TESORERIA",      "--company",
                                  "EMP01", "--reason",      "atasco de papel"};
    // The number alone picks the account: 1001 belongs to 01-CENTRO-110-22, and any other number,
    // even one that was not issued such as 1999, is looked for in 02-NORTE-220-33.
    const bool first = number == "1001";
    args.insert(args.end(), {"--bank", first ? "01" : "02", "--branch", first ? "CENTRO" : "NORTE", "--account",
                             first ? "110-22" : "220-33", "--number", number});
    args.insert(args.end(), more.begin(), more.end());
    // The subcommand goes in front last, so the arguments read "cheque", then the action, then the
    // options.
    args.insert(args.begin(), "cheque");
    return e2e::run_pgw52(args);
  }
  // Sorted by bank before number, so with the two cheques of the setup 1001 is row 0 and 5001 is
  // row 1.
  Rows state() const {
    return rows("SELECT N_CHEQUE, ESTADO, CHEQUE_ANTERIOR, CHEQUE_NUEVO, SALIDA_CHEQUE, IMPRESIONES FROM CHQ "
                "ORDER BY BANCO, N_CHEQUE");
  }
  Rows books() const {
    return rows("SELECT COMPROBANTE, CUENTA, TIPO, VALOR FROM MCH ORDER BY COMPROBANTE, CUENTA, TIPO");
  }
};

TEST_F(ChequeVoidTest, VoidKeepsTheNumberUsedAndRecordsWhoAndWhy) {
  const e2e::Outcome o = cheque("void", "1001");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(rows("SELECT ESTADO, MOTIVO, ANULADO_POR FROM CHQ WHERE N_CHEQUE = 1001"),
            (Rows{{"anulado", "atasco de papel", "tesorero"}}));
  EXPECT_NE(value("SELECT MOMENTO_ANULA FROM CHQ WHERE N_CHEQUE = 1001"), "");
  // The account's counter stays at 1001 and the order's lines keep that number, so voiding alone
  // neither frees the number nor hands out another.
  EXPECT_EQ(value("SELECT CHEQUE FROM BCT WHERE BANCO = '01'"), "1001");  // never given again
  EXPECT_EQ(value("SELECT N_CHEQUE FROM CIGD WHERE CNSCIG = 'OP-0001'"), "1001");
  // A void cheque is never printed again.
  const e2e::Outcome reprint =
      command("reprint", {"--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01", "--destination",
                          "MetaFile", "--tmpfile", base("re"), "N:OP-0001"});
  EXPECT_EQ(reprint.status, 1) << reprint.err;
  EXPECT_NE(reprint.err.find("anulado"), std::string::npos) << reprint.err;
  // The metafile of the first check would be the base name plus "001.wmf"; its absence shows that
  // the refusal came before any output.
  EXPECT_FALSE(std::filesystem::exists(base("re") + "001.wmf"));
}

TEST_F(ChequeVoidTest, ReissueTakesTheNextNumberLinksBothAndPrintsTheNewCheck) {
  const Rows before = books();
  const e2e::Outcome o = cheque("void", "1001", {"--reissue", "--destination", "MetaFile", "--tmpfile", base("re")});
  ASSERT_EQ(o.status, 0) << o.err;
  // The two rows point at each other: 1001 names 1002 in CHEQUE_NUEVO, 1002 names 1001 in
  // CHEQUE_ANTERIOR, and 0 means no link. The void cheque keeps the one print it had from the
  // setup.
  EXPECT_EQ(state(), (Rows{{"1001", "anulado", "0", "1002", "impreso", "1"},
                           {"1002", "emitido", "1001", "0", "impreso", "1"},
                           {"5001", "emitido", "0", "0", "impreso", "1"}}));
  EXPECT_EQ(rows("SELECT DISTINCT N_CHEQUE FROM CIGD WHERE CNSCIG = 'OP-0001'"), (Rows{{"1002"}}));
  EXPECT_EQ(value("SELECT N_CBTE FROM CHQ WHERE N_CHEQUE = 1002"), "1");  // same voucher
  // A reissue changes only the paper: the replacement stays on voucher 1, so the ledger must be
  // the same row for row.
  EXPECT_EQ(books(), before);
  EXPECT_TRUE(std::filesystem::exists(base("re") + "001.wmf"));
  // The replacement can be printed again; each print is counted.
  const e2e::Outcome reprint =
      command("reprint", {"--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01", "--destination",
                          "MetaFile", "--tmpfile", base("re2"), "N:OP-0001"});
  ASSERT_EQ(reprint.status, 0) << reprint.err;
  // One print came from the reissue and one from the reprint, so the count is 2.
  EXPECT_EQ(value("SELECT IMPRESIONES FROM CHQ WHERE N_CHEQUE = 1002"), "2");
}

TEST_F(ChequeVoidTest, CancelPostsABalancedReversalAndTheOrderCanBePostedAgain) {
  const e2e::Outcome o = cheque("cancel", "5001");
  ASSERT_EQ(o.status, 0) << o.err;
  // The reversal swaps the sides of the payment: 11100502 is debited 180000, and 23359501 and
  // 23359502 are credited 120000 and 60000, which add up to the same 180000.
  EXPECT_EQ(
      rows("SELECT COMPROBANTE, CUENTA, TIPO, CAST(VALOR AS BIGINT) FROM MCH WHERE COMPROBANTE = '3' ORDER BY CUENTA"),
      (Rows{{"3", "11100502", "DB", "180000"}, {"3", "23359501", "CR", "120000"}, {"3", "23359502", "CR", "60000"}}));
  // Debits count as positive and credits as negative, so the original voucher 2 and its reversal 3
  // must sum to 0 together.
  EXPECT_EQ(value("SELECT CAST(SUM(CASE WHEN TIPO = 'DB' THEN VALOR ELSE -VALOR END) AS BIGINT) FROM MCH WHERE "
                  "COMPROBANTE IN ('2', '3')"),
            "0");
  // The posted flag and the voucher number are both cleared; this is the state from which the
  // order can be posted again below.
  EXPECT_EQ(rows("SELECT CONTABILIZADO, N_CBTE FROM CIGT WHERE CNSCIGT = 'GL-0001'"), (Rows{{"0", ""}}));
  post({"G:GL-0001"});
  // The second posting takes 5002 because the cancelled 5001 stays in the register as used.
  EXPECT_EQ(rows("SELECT N_CHEQUE, ESTADO FROM CHQ WHERE BANCO = '02' ORDER BY N_CHEQUE"),
            (Rows{{"5001", "anulado"}, {"5002", "emitido"}}));
  EXPECT_EQ(rows("SELECT DISTINCT N_CHEQUE FROM CIGD WHERE CNSCIGT = 'GL-0001'"), (Rows{{"5002"}}));
}

TEST_F(ChequeVoidTest, ARunWarnsOfUnprintedChecksAndReprintPendingPrintsThemAsASecondPrint) {
  // Only the output state is set back. The print made in the setup stays counted, which is why the
  // reprint below brings IMPRESIONES to 2 and not 1.
  db_.sql("UPDATE CHQ SET SALIDA_CHEQUE = 'pendiente' WHERE N_CHEQUE = 5001");
  // This run prints a different order, so the warning has to come from the register and not from
  // the orders named on the command line.
  const e2e::Outcome later = run({"--mode", "print", "--destination", "MetaFile", "--tmpfile", base("l"), "N:OP-0003"});
  EXPECT_NE(later.err.find("1 cheque de corridas anteriores sin imprimir; se imprimen con: pgw52 reprint --pending"),
            std::string::npos)
      << later.err;
  const e2e::Outcome reprint =
      command("reprint", {"--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01", "--pending",
                          "--destination", "MetaFile", "--tmpfile", base("re"), "--summary", "-"});
  ASSERT_EQ(reprint.status, 0) << reprint.err;
  EXPECT_NE(reprint.out.find("\"cheque\": \"5001\""), std::string::npos) << reprint.out;
  EXPECT_EQ(reprint.out.find("\"cheque\": \"1001\""), std::string::npos) << reprint.out;
  EXPECT_EQ(state().at(1), (std::vector<std::string>{"5001", "emitido", "0", "0", "impreso", "2"}));
  EXPECT_EQ(rows("SELECT USUARIO, DESTINO FROM CHQIMP WHERE N_CHEQUE = 5001"),
            (Rows{{"tesorero", "MetaFile"}, {"tesorero", "MetaFile"}}));
  // The two print rows of 5001 carry different run ids: one from the posting run, one from the
  // reprint.
  EXPECT_EQ(value("SELECT COUNT(DISTINCT CORRIDA) FROM CHQIMP WHERE N_CHEQUE = 5001"), "2");
  // The reprint above left nothing pending. An empty queue is a success with a message, not an
  // error, so the status is 0.
  const e2e::Outcome none = command("reprint", {"--user", "tesorero", "--application", "TESORERIA", "--company",
                                                "EMP01", "--pending", "--destination", "MetaFile"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.err.find("pgw52: no hay cheques pendientes de imprimir"), std::string::npos) << none.err;
}

TEST_F(ChequeVoidTest, RefusalsChangeNothing) {
  // This user is given the process PGW52 alone, so the void and the cancel are refused with the
  // name of the process that is lacking.
  db_.sql("INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('cajero', 'TESORERIA', 'PGW52')");
  // This void must come before the snapshots: it sets up the "ya esta anulado" cases and would
  // otherwise count as a change.
  ASSERT_EQ(cheque("void", "5001", {}, "tesorero").status, 0);
  const Rows register_before = state(), books_before = books();
  struct Case {
    const char* action;
    const char* number;
    const char* user;
    const char* says;
  } cases[] = {
      {"void", "1001", "cajero", "PGW52ANULA"},
      {"cancel", "1001", "cajero", "PGW52REVERSA"},
      {"void", "5001", "tesorero", "ya esta anulado"},
      {"cancel", "5001", "tesorero", "ya esta anulado"},
      {"void", "1999", "tesorero", "no esta en el registro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.number + " " + c.user);
    const e2e::Outcome o = cheque(c.action, c.number, {}, c.user);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // A refusal is exactly one line on the error output, counted by its newline.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  EXPECT_EQ(state(), register_before);
  EXPECT_EQ(books(), books_before);
}

// The cheque commands read the [mail] table as the run does, its wait included.
TEST_F(ChequeVoidTest, TheMailSettingsOfTheConfigurationAreCheckedAsTheRunChecksThem) {
  const std::string config = base("pgw52") + ".toml";
  e2e::write_text(config, "[mail]\ntimeout = 0\n");
  const Rows before = state();
  const e2e::Outcome o = cheque("void", "1001", {"--config", config});
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find(config + ":2:11: la clave de configuración mail.timeout debe ir de 1 a 3600 segundos"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(state(), before);
}

}  // namespace
}  // namespace pgw52::test
