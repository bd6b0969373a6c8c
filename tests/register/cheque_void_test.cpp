// `pgw52 cheque void|cancel` and `pgw52 reprint` of named orders: a void
// cheque keeps its number, a reissue takes the account's next number and is
// printed, a cancel posts a balanced reversal and frees the order, and a void
// cheque is never printed again; refusals change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "register/register_company.hpp"

namespace pgw52::test {
namespace {

// Each test starts with one posted and printed cheque in each of two accounts. The postings use
// vouchers 1 and 2, so the first reversal is voucher 3. The tests act through the command line and
// compare snapshots of the cheque register and of the ledger taken before and after.
class ChequeVoidTest : public RegisterCompany {
 protected:
  void SetUp() override {
    RegisterCompany::SetUp();
    post({"N:OP-0001", "G:GL-0001"});  // cheque 1001 of 01-CENTRO-110-22, 5001 of 02-NORTE-220-33
  }
  // `pgw52 cheque ACTION` of a cheque of 01-CENTRO-110-22 (numbers from 1000 to 1999) or of 02-NORTE-220-33.
  std::vector<std::string> args(const std::string& action, const std::string& number,
                                std::vector<std::string> more = {}, const std::string& user = "tesorero") const {
    std::vector<std::string> all{"cheque",    action,  "--db",          db_.target(),
                                 "--user",    user,    "--application", "TESORERIA",
                                 "--company", "EMP01", "--reason",      "atasco de papel"};
    // Zeros in front are dropped only to choose the account. For a number made of zeros
    // find_first_not_of gives npos; the min turns it into the length, so substr gives an empty
    // text and does not throw.
    const std::string digits = number.substr(std::min(number.find_first_not_of('0'), number.size()));
    // Four digits starting with 1 select the first account: "01001" becomes "1001" and goes to
    // bank 01, "5001" to bank 02. Odd spellings such as 0x3E9 fall to bank 02, which does not
    // matter because they are refused as usage errors.
    const bool first = digits.size() == 4 && digits[0] == '1';
    // The number is passed as typed, with its zeros, so the program's own reading of it is tested.
    all.insert(all.end(), {"--bank", first ? "01" : "02", "--branch", first ? "CENTRO" : "NORTE", "--account",
                           first ? "110-22" : "220-33", "--number", number});
    // The extra options come last, after the default reason, so a test can give --reason again
    // with another value.
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
  e2e::Outcome cheque(const std::string& action, const std::string& number, std::vector<std::string> more = {},
                      const std::string& user = "tesorero") const {
    return e2e::run_pgw52(args(action, number, std::move(more), user));
  }
  // The options of a reissue whose check goes to page copies named `name`.
  std::vector<std::string> reissue(const std::string& name) const {
    return {"--reissue", "--destination", "MetaFile", "--tmpfile", base(name)};
  }
  // Ordered by bank and then number, so tests can pick rows by position: row 1 is 5001 at the
  // start, but 1002 once 1001 has been reissued. A 0 in either link column means there is no such
  // cheque.
  Rows state() const {
    return rows("SELECT N_CHEQUE, ESTADO, CHEQUE_ANTERIOR, CHEQUE_NUEVO, SALIDA_CHEQUE, IMPRESIONES FROM CHQ "
                "ORDER BY BANCO, N_CHEQUE");
  }
  // Leaves out the document, cheque number and detail columns, which a reissue rewrites. Equal
  // snapshots therefore mean that vouchers, accounts, sides and amounts did not move.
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
  EXPECT_EQ(value("SELECT CHEQUE FROM BCT WHERE BANCO = '01'"), "1001");  // never given again
  // A plain void leaves the order pointing at the void cheque. That is how the reprint by order
  // below reaches 1001 and is refused.
  EXPECT_EQ(value("SELECT N_CHEQUE FROM CIGD WHERE CNSCIG = 'OP-0001'"), "1001");
  // A void cheque is never printed again.
  const e2e::Outcome reprint =
      command("reprint", {"--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01", "--destination",
                          "MetaFile", "--tmpfile", base("re"), "N:OP-0001"});
  EXPECT_EQ(reprint.status, 1) << reprint.err;
  EXPECT_NE(reprint.err.find("anulado"), std::string::npos) << reprint.err;
  // The first page copy is the base name with 001.wmf added; its absence shows that the refusal
  // came before any page was written.
  EXPECT_FALSE(std::filesystem::exists(base("re") + "001.wmf"));
}

TEST_F(ChequeVoidTest, ReissueTakesTheNextNumberLinksBothAndPrintsTheNewCheck) {
  const Rows before = books();
  const e2e::Outcome o = cheque("void", "1001", {"--reissue", "--destination", "MetaFile", "--tmpfile", base("re")});
  ASSERT_EQ(o.status, 0) << o.err;
  // The links must agree in both directions: 1001 names 1002 as its successor and 1002 names 1001
  // as its predecessor. The new cheque starts its own print count at 1, and 5001 stays untouched.
  EXPECT_EQ(state(), (Rows{{"1001", "anulado", "0", "1002", "impreso", "1"},
                           {"1002", "emitido", "1001", "0", "impreso", "1"},
                           {"5001", "emitido", "0", "0", "impreso", "1"}}));
  // DISTINCT with a single row shows that every detail line of the order moved to the new cheque,
  // not just the first.
  EXPECT_EQ(rows("SELECT DISTINCT N_CHEQUE FROM CIGD WHERE CNSCIG = 'OP-0001'"), (Rows{{"1002"}}));
  EXPECT_EQ(value("SELECT N_CBTE FROM CHQ WHERE N_CHEQUE = 1002"), "1");  // same voucher
  // The voucher's movements name the cheque that will clear; amounts, accounts
  // and the voucher number stay as posted.
  EXPECT_EQ(rows("SELECT TIPO, DOCUMENTO, N_CHEQUE, DETALLE FROM MCH WHERE COMPROBANTE = '1' ORDER BY TIPO, CUENTA"),
            (Rows{{"CR", "1002", "1002", "CHEQUE 1002"}, {"DB", "1002", "1002", "PAGO ORDEN OP-0001"}}));
  // The reissue posts no voucher of its own: the payment stands and only the paper changes.
  EXPECT_EQ(books(), before);
  EXPECT_TRUE(std::filesystem::exists(base("re") + "001.wmf"));
  // The replacement can be printed again; each print is counted.
  const e2e::Outcome reprint =
      command("reprint", {"--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01", "--destination",
                          "MetaFile", "--tmpfile", base("re2"), "N:OP-0001"});
  ASSERT_EQ(reprint.status, 0) << reprint.err;
  EXPECT_EQ(value("SELECT IMPRESIONES FROM CHQ WHERE N_CHEQUE = 1002"), "2");
}

TEST_F(ChequeVoidTest, CancelPostsABalancedReversalAndTheOrderCanBePostedAgain) {
  const e2e::Outcome o = cheque("cancel", "5001");
  ASSERT_EQ(o.status, 0) << o.err;
  // The reversal debits the bank account for the full 180000 and credits the two payables with
  // 120000 and 60000, so voucher 3 balances by itself. The cast to a whole number keeps the
  // comparison free of how the database writes decimals.
  EXPECT_EQ(
      rows("SELECT COMPROBANTE, CUENTA, TIPO, CAST(VALOR AS BIGINT) FROM MCH WHERE COMPROBANTE = '3' ORDER BY CUENTA"),
      (Rows{{"3", "11100502", "DB", "180000"}, {"3", "23359501", "CR", "120000"}, {"3", "23359502", "CR", "60000"}}));
  // Debits count as plus and credits as minus, so 0 means that the payment and its reversal leave
  // nothing between them.
  EXPECT_EQ(value("SELECT CAST(SUM(CASE WHEN TIPO = 'DB' THEN VALOR ELSE -VALOR END) AS BIGINT) FROM MCH WHERE "
                  "COMPROBANTE IN ('2', '3')"),
            "0");
  // Both the posted mark and the voucher number must be cleared, as an order still marked as
  // posted would be refused by the posting below.
  EXPECT_EQ(rows("SELECT CONTABILIZADO, N_CBTE FROM CIGT WHERE CNSCIGT = 'GL-0001'"), (Rows{{"0", ""}}));
  post({"G:GL-0001"});
  // The new posting takes 5002: the cancelled cheque keeps 5001 and its void state, and the number
  // does not return to the counter.
  EXPECT_EQ(rows("SELECT N_CHEQUE, ESTADO FROM CHQ WHERE BANCO = '02' ORDER BY N_CHEQUE"),
            (Rows{{"5001", "anulado"}, {"5002", "emitido"}}));
  EXPECT_EQ(rows("SELECT DISTINCT N_CHEQUE FROM CIGD WHERE CNSCIGT = 'GL-0001'"), (Rows{{"5002"}}));
}

TEST_F(ChequeVoidTest, ARunWarnsOfUnprintedChecksAndReprintPendingPrintsThemAsASecondPrint) {
  // Only the output state is changed. The print made by the posting stays counted, which is why
  // the reprint below brings the count to 2.
  db_.sql("UPDATE CHQ SET SALIDA_CHEQUE = 'pendiente' WHERE N_CHEQUE = 5001");
  // This run prints another order, so the warning about 5001 comes from the register and not from
  // the orders asked for.
  const e2e::Outcome later = run({"--mode", "print", "--destination", "MetaFile", "--tmpfile", base("l"), "N:OP-0003"});
  EXPECT_NE(later.err.find("1 cheque de corridas anteriores sin imprimir; se imprimen con: pgw52 reprint --pending"),
            std::string::npos)
      << later.err;
  const e2e::Outcome reprint =
      command("reprint", {"--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01", "--pending",
                          "--destination", "MetaFile", "--tmpfile", base("re"), "--summary", "-"});
  ASSERT_EQ(reprint.status, 0) << reprint.err;
  // The summary goes to standard output because of the "-". Only the pending 5001 may be in it;
  // 1001 was already printed.
  EXPECT_NE(reprint.out.find("\"cheque\": \"5001\""), std::string::npos) << reprint.out;
  EXPECT_EQ(reprint.out.find("\"cheque\": \"1001\""), std::string::npos) << reprint.out;
  EXPECT_EQ(state().at(1), (std::vector<std::string>{"5001", "emitido", "0", "0", "impreso", "2"}));
  // Both prints have the same user and destination, so the count of distinct runs below is what
  // tells them apart.
  EXPECT_EQ(rows("SELECT USUARIO, DESTINO FROM CHQIMP WHERE N_CHEQUE = 5001"),
            (Rows{{"tesorero", "MetaFile"}, {"tesorero", "MetaFile"}}));
  EXPECT_EQ(value("SELECT COUNT(DISTINCT CORRIDA) FROM CHQIMP WHERE N_CHEQUE = 5001"), "2");
  // The reprint above marked 5001 as printed, so a second call finds nothing to do and that counts
  // as success.
  const e2e::Outcome none = command("reprint", {"--user", "tesorero", "--application", "TESORERIA", "--company",
                                                "EMP01", "--pending", "--destination", "MetaFile"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.err.find("pgw52: no hay cheques pendientes de imprimir"), std::string::npos) << none.err;
}

TEST_F(ChequeVoidTest, RefusalsChangeNothing) {
  // Lets cajero use the program but gives neither of the two permissions that void and cancel ask
  // for, so the refusals must name those.
  db_.sql("INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('cajero', 'TESORERIA', 'PGW52')");
  // These three steps build the three settled or unsettled states the cases need, and their order
  // matters: 1002 exists only after the reissue. The reversal gets voucher 3 because neither the
  // void nor the reissue posts one.
  ASSERT_EQ(cheque("void", "5001").status, 0);                // void, not settled
  ASSERT_EQ(cheque("void", "1001", reissue("r")).status, 0);  // replaced by 1002
  ASSERT_EQ(cheque("cancel", "1002").status, 0);              // cancelled, reversing voucher 3
  // Taken after the preparation, so that the comparison at the end covers only the refused
  // commands.
  const Rows register_before = state(), books_before = books();
  // Here says is a piece of the expected message, not the whole line. The flag reissue chooses
  // whether the reissue options are added.
  struct Case {
    const char* action;
    const char* number;
    bool reissue;
    const char* user;
    const char* says;
  } cases[] = {
      {"void", "5001", false, "cajero", "PGW52ANULA"},
      {"cancel", "5001", false, "cajero", "PGW52REVERSA"},
      {"void", "5001", false, "tesorero", "el cheque 02-NORTE-220-33 5001 ya está anulado"},
      {"void", "1001", false, "tesorero", "el cheque 01-CENTRO-110-22 1001 ya fue reemplazado por el 1002"},
      {"void", "1001", true, "tesorero", "ya fue reemplazado por el 1002"},
      {"cancel", "1001", false, "tesorero", "ya fue reemplazado por el 1002"},
      {"cancel", "1002", false, "tesorero",
       "el cheque 01-CENTRO-110-22 1002 ya está anulado y su pago fue cancelado (comprobante de reversión 3)"},
      {"void", "1002", true, "tesorero", "ya está anulado y su pago fue cancelado"},
      {"void", "1999", false, "tesorero", "el cheque 01-CENTRO-110-22 1999 no está en el registro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.number + " " + c.user);
    const e2e::Outcome o = cheque(c.action, c.number, c.reissue ? reissue("x") : std::vector<std::string>{}, c.user);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // One newline means the refusal is a single line, with no second message after it.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  // A blank reason is a usage error, before anything is read.
  for (const char* blank : {"", "   ", "\t"}) {
    // Cheque 5001 could really be cancelled at this point, so only the blank reason stands in the
    // way; a tab counts as blank too.
    const e2e::Outcome o = cheque("cancel", "5001", {"--reason", blank});
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find("--reason"), std::string::npos) << o.err;
  }
  EXPECT_EQ(state(), register_before);
  EXPECT_EQ(books(), books_before);
  // The snapshot of the register does not hold the reversal column, so it is checked separately:
  // the refused second cancel must not have replaced voucher 3.
  EXPECT_EQ(value("SELECT CBTE_REVERSA FROM CHQ WHERE N_CHEQUE = 1002"), "3");
}

// A cheque voided without replacement is no dead end: a reissue or a cancel
// settles it later, and the register tells which.
TEST_F(ChequeVoidTest, APlainVoidIsSettledLaterByAReissueOrByACancel) {
  ASSERT_EQ(cheque("void", "1001").status, 0);
  ASSERT_EQ(cheque("void", "5001").status, 0);
  // Taken after both voids, so the later comparison isolates what the reissue does to the ledger.
  const Rows books_before = books();

  const e2e::Outcome reissued = cheque("void", "1001", reissue("re"));
  ASSERT_EQ(reissued.status, 0) << reissued.err;
  EXPECT_NE(
      reissued.err.find("cheque 01-CENTRO-110-22 1001 (ya anulado); la orden N:OP-0001 lleva ahora el cheque 1002"),
      std::string::npos)
      << reissued.err;
  // After settlement 1001 has a successor and the old void reason, while the replacement starts
  // without a reason.
  EXPECT_EQ(rows("SELECT N_CHEQUE, ESTADO, CHEQUE_ANTERIOR, CHEQUE_NUEVO, MOTIVO FROM CHQ WHERE BANCO = '01' ORDER BY "
                 "N_CHEQUE"),
            (Rows{{"1001", "anulado", "0", "1002", "atasco de papel"}, {"1002", "emitido", "1001", "0", ""}}));
  EXPECT_EQ(rows("SELECT DISTINCT N_CHEQUE FROM CIGD WHERE CNSCIG = 'OP-0001'"), (Rows{{"1002"}}));
  EXPECT_TRUE(std::filesystem::exists(base("re") + "001.wmf"));
  // Must come before the cancel below, which does add a voucher.
  EXPECT_EQ(books(), books_before);

  const e2e::Outcome cancelled = cheque("cancel", "5001");
  ASSERT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_NE(cancelled.err.find("comprobante de reversión 3; la orden G:GL-0001 puede contabilizarse de nuevo"),
            std::string::npos)
      << cancelled.err;
  // This is how the register tells the two outcomes apart: a cancelled cheque has a reversing
  // voucher and no successor, a reissued one has a successor.
  EXPECT_EQ(rows("SELECT ESTADO, CBTE_REVERSA, CHEQUE_NUEVO FROM CHQ WHERE N_CHEQUE = 5001"),
            (Rows{{"anulado", "3", "0"}}));
  EXPECT_EQ(value("SELECT CAST(SUM(CASE WHEN TIPO = 'DB' THEN VALOR ELSE -VALOR END) AS BIGINT) FROM MCH WHERE "
                  "COMPROBANTE IN ('2', '3')"),
            "0");
  EXPECT_EQ(rows("SELECT CONTABILIZADO, N_CBTE FROM CIGT WHERE CNSCIGT = 'GL-0001'"), (Rows{{"0", ""}}));
}

// The reissue numbers by the posting's rules, with the posting's words; a
// refusal leaves the old cheque issued and every counter as it was.
TEST_F(ChequeVoidTest, AReissueTheCounterCannotNumberIsRefusedAndChangesNothing) {
  // The counter is the last number used, kept as text because it is both put into the SQL and
  // compared with the value read back.
  struct Case {
    const char* counter;
    const char* says;
  } cases[] = {
      {"9999999999999999",
       "ERROR NUMERACION ORDEN OP-0001 CUENTA BANCARIA 01 CENTRO 110-22: SIGUIENTE NUMERO NO CABE EN 16 CARACTERES"},
      {"-1", "ERROR NUMERACION ORDEN OP-0001 CUENTA BANCARIA 01 CENTRO 110-22: ULTIMO NUMERO NO VALIDO"},
      {"1000", "ERROR NUMERACION ORDEN OP-0001 CUENTA BANCARIA 01 CENTRO 110-22: CHEQUE 1001 YA REGISTRADO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    // Each case sets its own counter, and as a refusal leaves 1001 issued, the next case starts
    // from the same state.
    db_.sql(std::string("UPDATE BCT SET CHEQUE = ") + c.counter + " WHERE BANCO = '01'");
    const Rows before = state(), books_before = books();
    const e2e::Outcome o = cheque("void", "1001", reissue("n"));
    EXPECT_EQ(o.status, 1) << o.err;
    // The whole error output is compared, so nothing may come before or after the message.
    EXPECT_EQ(o.err, std::string("pgw52: ") + c.says + "\n");
    EXPECT_EQ(state(), before);
    EXPECT_EQ(books(), books_before);
    EXPECT_EQ(value("SELECT ESTADO FROM CHQ WHERE N_CHEQUE = 1001"), "emitido");
    // The counter is not in either snapshot, so it needs its own check: a refused reissue must not
    // use up a number.
    EXPECT_EQ(value("SELECT CHEQUE FROM BCT WHERE BANCO = '01'"), c.counter);
    EXPECT_FALSE(std::filesystem::exists(base("n") + "001.wmf"));
  }
}

// A reissue whose check could not go where it was asked changes nothing; it
// is checked before the commit.
TEST_F(ChequeVoidTest, AReissueChecksItsDestinationBeforeItChangesAnything) {
  const Rows before = state();
  // The parent folder of the page copies does not exist, which is a usage error.
  const e2e::Outcome missing =
      cheque("void", "1001", {"--reissue", "--destination", "MetaFile", "--tmpfile", db_.dir().file("no-existe/re")});
  EXPECT_EQ(missing.status, 2) << missing.err;
  // With --print yes there is no question to wait for, so the printer itself is what the check
  // finds wanting; this ends with 3, not 2.
  const e2e::Outcome no_printer =
      cheque("void", "1001", {"--reissue", "--destination", "Impresora", "--print", "yes", "--tmpfile", base("p")});
  EXPECT_EQ(no_printer.status, 3) << no_printer.err;
  EXPECT_NE(no_printer.err.find("no se reemplaza el cheque: "), std::string::npos) << no_printer.err;
  // One snapshot serves both attempts, so neither may have voided 1001 or added 1002.
  EXPECT_EQ(state(), before);
}

// Once the reissue is committed, a check that is not printed is output still
// owed: exit 3 with the command that prints it, never a usage error.
TEST_F(ChequeVoidTest, AReissueWhoseCheckIsNotPrintedEndsThreeWithTheNewChequePending) {
  // May void, may not run: the print-only run of the new check is refused.
  db_.sql("INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('anulador', 'TESORERIA', 'PGW52ANULA')");
  // The void permission is enough to commit the reissue. The refusal of the print run comes
  // afterwards and cannot undo it, hence 3 and not 1.
  const e2e::Outcome o = cheque("void", "1001", reissue("re"), "anulador");
  EXPECT_EQ(o.status, 3) << o.err;
  // The suggested command repeats the database it used, except that a target containing "://" is
  // shown as the word URI.
  EXPECT_NE(o.err.find("el cheque 1002 quedó registrado y pendiente de imprimir; se imprime con: pgw52 reprint "
                       "--pending --db " +
                       (db_.target().find("://") == std::string::npos ? db_.target() : std::string("URI"))),
            std::string::npos)
      << o.err;
  // Row 1 is the new cheque of bank 01. It is issued and linked to 1001 but has no prints, which
  // is what lets reprint --pending find it.
  EXPECT_EQ(state().at(1), (std::vector<std::string>{"1002", "emitido", "1001", "0", "pendiente", "0"}));
  EXPECT_FALSE(std::filesystem::exists(base("re") + "001.wmf"));
}

// Nobody to answer the preview and no --print: the reissued check does not
// reach the printer, so the reissue ends 3 and says how to print it.
TEST_F(ChequeVoidTest, AReissueToThePrinterWithNobodyToAnswerLeavesTheNewChequePendingAndEndsThree) {
  const e2e::Outcome o = cheque("void", "1001", {"--reissue", "--destination", "Impresora", "--tmpfile", base("imp")});
  EXPECT_EQ(o.status, 3) << o.err;
  // Two messages are expected: one from the print run about the confirmed cheque, and one from the
  // cheque command about the new number.
  EXPECT_NE(o.err.find("1 cheque confirmado quedó sin imprimir; pgw52 reprint --pending lo imprime"), std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("el cheque 1002 quedó registrado y pendiente de imprimir"), std::string::npos) << o.err;
  // The cheque must not be counted as printed merely because its preview was prepared.
  EXPECT_EQ(state().at(1), (std::vector<std::string>{"1002", "emitido", "1001", "0", "pendiente", "0"}));
}

// Two changes of one cheque at once: one is made, the other is refused as if
// it came second, with the same line.
TEST_F(ChequeVoidTest, OfTwoChangesAtOnceOneWinsAndTheOtherIsRefusedAsDoingItTwice) {
  struct Case {
    const char* action;
    const char* number;
    const char* says;
  } cases[] = {
      {"void", "1001", "el cheque 01-CENTRO-110-22 1001 ya está anulado"},
      {"cancel", "5001", "el cheque 02-NORTE-220-33 5001 ya está anulado y su pago fue cancelado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    std::vector<std::unique_ptr<e2e::Pgw52Process>> both;
    // Both processes are started before either is waited for; waiting inside this loop would run
    // them one after the other. They are held by pointer so that a growing vector does not move
    // them.
    for (int i = 0; i < 2; ++i) both.push_back(std::make_unique<e2e::Pgw52Process>(args(c.action, c.number)));
    std::vector<e2e::Outcome> done;
    for (auto& p : both) done.push_back(p->wait());
    // Which process wins is not fixed, so the outcomes are sorted by status: the winner with 0
    // first, the refused one with 1 second.
    std::sort(done.begin(), done.end(),
              [](const e2e::Outcome& a, const e2e::Outcome& b) { return a.status < b.status; });
    EXPECT_EQ(done[0].status, 0) << done[0].err;
    EXPECT_EQ(done[1].status, 1) << done[1].err;
    EXPECT_NE(done[1].err.find(c.says), std::string::npos) << done[1].err;
  }
  // A single reversal of 5001 has three movements, one debit and two credits; a second one would
  // add more rows to the ledger.
  EXPECT_EQ(value("SELECT COUNT(*) FROM MCH WHERE COMPROBANTE = '3'"), "3");  // one reversal only
  // Two movements of voucher 1, three of voucher 2 and three of the reversal. The void of 1001
  // adds none.
  EXPECT_EQ(value("SELECT COUNT(*) FROM MCH"), "8");
}

TEST_F(ChequeVoidTest, NumbersAreReadAsTypedAndAnyOtherSpellingIsAUsageError) {
  const Rows before = state();
  // Long enough to overflow any integer type, and to show that the message repeats only the first
  // 80 characters followed by dots.
  const std::string many(300, '9');
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {args("void", "0x3E9"), "--number: '0x3E9' no es un número entero de 1 a 9999999999999999"},
      {args("void", "1e3"), "--number: '1e3' no es un número entero de 1 a 9999999999999999"},
      {args("void", "1_001"), "--number: '1_001' no es un número entero de 1 a 9999999999999999"},
      {args("void", "+1001"), "--number: '+1001' no es un número entero de 1 a 9999999999999999"},
      {args("void", "10 01"), "--number: '10 01' no es un número entero de 1 a 9999999999999999"},
      {args("void", "0"), "--number: '0' no es un número entero de 1 a 9999999999999999"},
      {args("void", many), "--number: '" + many.substr(0, 80) + "'... no es un número entero de 1 a"},
      {args("void", "1001", {"--reissue", "--copies", "02x"}), "--copies: '02x' no es un número entero de 1 a 32767"},
      {{"run", "--font", "Arial,0x10,0,0"}, "--font mal formada 'Arial,0x10,0,0'"},
      {{"calibrate", "--printer", "Caja", "--offset-x", "0b11"},
       "--offset-x: '0b11' no es un número entero de -32767 a 32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // Calls the program directly with the full argument list, because the last two cases belong to
    // other commands than cheque.
    const e2e::Outcome o = e2e::run_pgw52(c.args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  EXPECT_EQ(state(), before);
  // Leading zeros name the same number: never another base.
  const e2e::Outcome o = cheque("void", "01001");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(rows("SELECT N_CHEQUE, ESTADO FROM CHQ WHERE ESTADO = 'anulado'"), (Rows{{"1001", "anulado"}}));
}

// The cheque commands read the [mail] table as the run does, its wait included.
TEST_F(ChequeVoidTest, TheMailSettingsOfTheConfigurationAreCheckedAsTheRunChecksThem) {
  const std::string config = base("pgw52") + ".toml";
  e2e::write_text(config, "[mail]\ntimeout = 0\n");
  const Rows before = state();
  // A plain void with no reissue is used on purpose small: even a command that prints no check
  // must stop at the bad setting, before the register changes.
  const e2e::Outcome o = cheque("void", "1001", {"--config", config});
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find(config + ":2:11: la clave de configuración mail.timeout debe ir de 1 a 3600 segundos"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(state(), before);
}

}  // namespace
}  // namespace pgw52::test
