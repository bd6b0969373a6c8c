/*
 * Drives the order cycle over a company database and checks what a run leaves behind: the error
 * log, the copies of the printed checks, the notice queue, the progress lines and the rows stored.
 * A test first shapes the data with SQL, then builds a CycleHarness on that database, sets a fault
 * or cancel point on it if needed, and calls run. The order matters, because the fault hook lives
 * in the harness's own DataModule and the data must be in place before the run reads it. Runs are
 * print-only unless the second argument of run is true.
 */
#include <gtest/gtest.h>

#include <thread>

#include "data/cp1252.hpp"
#include "orders/company_fixture.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

class OrderCycleTest : public CompanyTest {};

// One row of the failure table. The setup SQL may be empty, log is the complete expected error log
// in the order written, and printed counts the checks that still come out.
struct FailureCase {
  const char* name;
  const char* setup;
  std::vector<std::string> selection;
  std::vector<std::string> log;
  std::size_t printed;
};

// Compares whole logs, so an extra line fails a case just as a missing one does. The first two
// cases also fix how a selection is read: the blanks after NOPE do not reach the message, and a
// lowercase n is looked up as a global order. The X2 and X3 cases show that a bad detail row does
// not end the checking, since later rows still add their own lines.
TEST_F(OrderCycleTest, EveryFailureLandsInTheErrorLogWordForWord) {
  const FailureCase cases[] = {
      {"order missing", "", {"N:NOPE  "}, {"ERROR ORDEN NO ENCONTRADA PARA CONSECUTIVO NOPE"}, 0},
      {"global missing, kind n", "", {"n:OP-0001"}, {"ERROR ORDEN GLOBAL NO ENCONTRADA PARA CONSECUTIVO OP-0001"}, 0},
      {"third party missing",
       "INSERT INTO CIG (CNSCIG, IDTERCERO, VALOR) VALUES ('X1', 'ZZ', 5);",
       {"N:X1"},
       {"TERCERO ZZ NO ENCONTRADO"},
       0},
      {"payment form missing and bank missing: one line per row, in row order",
       "INSERT INTO CIG (CNSCIG, IDTERCERO, VALOR) VALUES ('X2', '800100200', 5);"
       "INSERT INTO CIGD (CNSCIG, CNSFCT, FORMAPAGO, BANCO, SUCURSAL) VALUES ('X2', 'A', 'EF', '55', 'CENTRO');"
       "INSERT INTO CIGD (CNSCIG, CNSFCT, FORMAPAGO, BANCO, SUCURSAL) VALUES ('X2', 'B', 'CH', '55', 'CENTRO');",
       {"N:X2"},
       {"ERROR FORMA DE PAGO EF NO ENCONTRADA", "ERROR BANCO 55 NO ENCONTRADO"},
       0},
      {"not a cheque, branch missing, invoice missing",
       "INSERT INTO CIG (CNSCIG, IDTERCERO, VALOR) VALUES ('X3', '800100200', 5);"
       "INSERT INTO CIGD (CNSCIG, CNSFCT, FORMAPAGO, BANCO, SUCURSAL) VALUES ('X3', 'A', 'TR', '01', 'CENTRO');"
       "INSERT INTO CIGD (CNSCIG, CNSFCT, FORMAPAGO, BANCO, SUCURSAL) VALUES ('X3', 'B', 'CH', '01', 'SUR');"
       "INSERT INTO CIGD (CNSCIG, CNSFCT, COMPROMISO, FORMAPAGO, BANCO, SUCURSAL) VALUES "
       "('X3', 'C', 'K-9', 'CH', '01', 'CENTRO');",
       {"N:X3"},
       {"ERROR FORMA DE PAGO TR NO ES CHEQUE", "ERROR BANCO 01 Y SUCURSAL SUR NO ENCONTRADO",
        "ERROR COMPROMISO K-9 NO ENCONTRADA"},
       0},
      {"no detail rows: nothing of the previous order reaches the check",
       "INSERT INTO CIG (CNSCIG, IDTERCERO, VALOR) VALUES ('X4', '800100200', 5);",
       {"N:OP-0002", "N:X4"},
       {"BANCO  NO ENCONTRADO"},
       1},
  };
  // A database of its own for each case keeps the log lines and inserted orders of one case out of
  // the next.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase fresh;
    // A fatal assertion inside a helper only returns from that helper, so the wrapper is what ends
    // this test when loading fails.
    ASSERT_NO_FATAL_FAILURE(load_company(fresh));
    if (*c.setup) fresh.sql(c.setup);
    CycleHarness h(fresh);
    h.run(c.selection, false);
    EXPECT_EQ(h.error_log(), c.log);
    EXPECT_EQ(h.printed.size(), c.printed);
  }
}

// The logged line is built from the fixed prefix, the full statement text and the file's error, in
// that order. An order whose detail could not be read must not give a check.
TEST_F(OrderCycleTest, AFailedDetailStatementIsLoggedWithTheStatementAndTheFileError) {
  CycleHarness h(db_);
  // Fails only SQL statements on CIGD; returning false lets other operations through, including
  // the append that writes the log line.
  h.db->fault = [](Operation op, File f) { return op == Operation::Sql && f == File::CIGD; };
  h.run({"N:OP-0002"}, false);
  EXPECT_EQ(h.error_log(), (std::vector<std::string>{
                               "ERROR EN SENTENCIA SQL SELECT * FROM CIGD  WHERE CIGD.CNSCIG = 'OP-0002' ORDER BY "
                               "CIGD.CNSCIG,CIGD.CNSFCT fault injected into CIGD"}));
  EXPECT_TRUE(h.printed.empty());
}

// Here the error comes from the database while it delivers rows, not from the fault hook, so the
// line ends in the database's own text. Rows are sorted by CNSFCT, which puts the sound F-001
// before the broken F-002; a partly read detail must still print nothing.
TEST_F(OrderCycleTest, DetailRowsThatStopThroughADatabaseFaultAreLoggedWithTheDatabasesText) {
  db_.sql(std::string("UPDATE CIGD SET TABLACNS = '") + kRowBreaker + "' WHERE CNSFCT = 'F-002'");
  break_rows("CIGD", "TABLACNS");
  CycleHarness h(db_);
  h.run({"N:OP-0001"}, false);
  EXPECT_EQ(
      h.error_log(),
      (std::vector<std::string>{"ERROR EN SENTENCIA SQL SELECT * FROM CIGD  WHERE CIGD.CNSCIG = 'OP-0001' ORDER BY "
                                "CIGD.CNSCIG,CIGD.CNSFCT " +
                                overflow_text()}));
  EXPECT_TRUE(h.printed.empty());
}

// Day and month are left-justified in two characters, so day 1 is "1 " and not "01". An empty date
// gives blanks of the full width, while 1970-01-01, day zero of the Unix epoch, must still print
// as a real date.
TEST_F(OrderCycleTest, PaymentDatesReachTheCheckAsStored) {
  struct Case {
    const char* fecha;
    const char* day;
    const char* month;
    const char* year;
  } cases[] = {{"1970-01-01", "1 ", "1 ", "1970"}, {"2026-12-22", "22", "12", "2026"}, {"", "  ", "  ", "    "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fecha);
    db_.sql(std::string("UPDATE CIG SET FECHA = '") + c.fecha + "' WHERE CNSCIG = 'OP-0002'");
    CycleHarness h(db_);
    h.run({"N:OP-0002"}, false);
    // Ends the test before printed[0] is read from an empty vector.
    ASSERT_EQ(h.printed.size(), 1u);
    EXPECT_EQ(h.printed[0].RPT.DIAPAG.view(), c.day);
    EXPECT_EQ(h.printed[0].RPT.MESPAG.view(), c.month);
    EXPECT_EQ(h.printed[0].RPT.ANOPAG.view(), c.year);
  }
}

// The unknown order sits between two sound ones on purpose: it gives no check, so the global order
// is printed[1], yet it still uses up a position in the notice queue.
TEST_F(OrderCycleTest, ASoundOrderPrintsItsPayeeAccountDescriptionAndQueuesItsNotice) {
  CycleHarness h(db_);
  h.run({"N:OP-0001", "N:NOPE", "G:GL-0001"}, false);
  ASSERT_EQ(h.printed.size(), 2u);
  const PrintedDetail& p = h.printed[0];
  // The literal is split because a hex escape takes in every hex digit that follows, and the next
  // letter, a, is one. The bytes are cp1252, where ED is an accented i.
  EXPECT_EQ(p.LOC.RAZONSOCIAL.str(), "*** Ferreter\xed"
                                     "a El Tornillo S.A.S. **********");
  EXPECT_EQ(p.LOC.DSC_TERCERO.str(), "Ferreter\xed"
                                     "a El Tornillo S.A.S.");
  EXPECT_EQ(p.LOC.CUENTA_PRO.str(), "123-4 - BANCO UNO - CUENTA CORRIENTE");
  EXPECT_EQ(p.LOC.DESCRIPCION.str(), "CANCELA FACTURA Nro.  FE-1001, FE-1002");
  EXPECT_EQ(p.LOC.BCO_DESCRIPCION.str(), "Banco Uno");
  EXPECT_EQ(p.CTA_BCO, "110-22");
  EXPECT_EQ(p.NIT, "800.100.200-1");
  // The amount is filled with asterisks to the full 18 characters of VLRNET: 4 asterisks, a space,
  // 9 characters of amount and 4 asterisks.
  EXPECT_EQ(p.VLRNET, "**** 1,900,000****");
  EXPECT_EQ(p.LOC.OBSERVACIONES[0].str(), "Pago de diciembre");
  EXPECT_EQ(p.LOC.OBSERVACIONES[1].str(), "Entregar en porter\xed"
                                          "a");
  EXPECT_EQ(p.USUARIO, "tesorero");

  const PrintedDetail& g = h.printed[1];  // a global order: the order record stays cleared
  EXPECT_EQ(g.USUARIO, "");
  EXPECT_EQ(g.GRUPO, "");
  EXPECT_EQ(g.LOC.OBSERVACIONES[0].str(), "");
  EXPECT_EQ(g.LOC.CUENTA_PRO.str(), "456-789 - BANCO DEL SUR - CUENTA DE AHORRO");

  ASSERT_EQ(h.QUEEMAIL.size(), 2u);
  EXPECT_EQ(h.QUEEMAIL[0].NRO.get(), 1);
  EXPECT_EQ(h.QUEEMAIL[0].EMAIL.str(), "pagos@tornillo.example");
  EXPECT_EQ(h.QUEEMAIL[1].NRO.get(), 3);  // the failed order keeps its position
  EXPECT_EQ(h.QUEEMAIL[1].COMPROBANTE.str(), "");
  EXPECT_EQ(h.QUEEMAIL[1].IDTERCERO.str(), "900300400");
  // The global order settles two individual orders.
  ASSERT_EQ(h.QCIG.size(), 2u);
  EXPECT_EQ(h.QCIG[0].CNSCIG.str(), "OP-0004");
  EXPECT_EQ(h.QCIG[1].CNSCIG.str(), "OP-0005");
}

// The text joins account, bank name and account type. Only capital D and S count as types, and
// with one of them the bank name turns to capitals; a lowercase d leaves the name as stored and
// adds no type. Bank 99 yields no name but its separator stays, as in "123-4 - - CUENTA
// CORRIENTE". Without an account the type is dropped, so only a bank name can remain.
TEST_F(OrderCycleTest, AccountTextVariants) {
  struct Case {
    const char* cuenta;
    const char* banco;
    const char* tipo;
    const char* expected;
  } cases[] = {
      {"123-4", "01", "D", "123-4 - BANCO UNO - CUENTA CORRIENTE"},
      {"123-4", "01", "S", "123-4 - BANCO UNO - CUENTA DE AHORRO"},
      {"123-4", "01", "d", "123-4 - Banco Uno"},
      {"123-4", "99", "", "123-4 -"},
      {"123-4", "99", "D", "123-4 - - CUENTA CORRIENTE"},
      {"", "99", "D", ""},
      {"", "01", "", "Banco Uno"},
  };
  // The cases share one database, so each update sets all three columns and nothing carries over
  // from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    db_.sql(std::string("UPDATE PRO SET CUENTA = '") + c.cuenta + "', BANCO = '" + c.banco + "', TIPO_CTA = '" +
            c.tipo + "' WHERE IDTERCERO = '800100200'");
    CycleHarness h(db_);
    h.run({"N:OP-0001"}, false);
    ASSERT_EQ(h.printed.size(), 1u);
    EXPECT_EQ(h.printed[0].LOC.CUENTA_PRO.str(), c.expected);
  }
}

TEST_F(OrderCycleTest, PartlyPaidFirstInvoiceGivesAbonoAndLaterInvoicesAreOnlyListed) {
  // Leaves two rows with CNSFCT F-002 and adds F-003, which sorts last. The repeated invoice is
  // therefore listed twice, the first row decides the word ABONO, and F-003 is the row that
  // supplies cheque number 777 and the last account read.
  db_.sql("UPDATE CIGD SET CNSFCT = 'F-002' WHERE CNSCIG = 'OP-0001' AND CNSFCT = 'F-001';"
          "INSERT INTO CIGD (CNSCIG, CNSFCT, FORMAPAGO, BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, TABLACNS) VALUES "
          "('OP-0001', 'F-003', 'CH', '02', 'NORTE', '999', '777', 'T-9')");
  CycleHarness h(db_);
  h.run({"N:OP-0001"}, false);
  ASSERT_EQ(h.printed.size(), 1u);
  EXPECT_EQ(h.printed[0].LOC.DESCRIPCION.str(), "ABONO A FACTURA Nro.  FE-1002, FE-1002, PC-77");
  EXPECT_EQ(h.printed[0].LOC.N_CHEQUE.str(), "777");  // the first non-blank cheque number
  EXPECT_EQ(h.DTO.BANCO.str(), "01");                 // each bank field from the first row that has it
  EXPECT_EQ(h.DTO.TABLACNS.str(), "T-9");
  EXPECT_EQ(h.DTO.EGRESOBCO.str(), "C");
  EXPECT_EQ(h.printed[0].CTA_BCO, "999");  // the last detail row read
  // Follows the last row's bank, 02, although DTO.BANCO above keeps 01 from the first.
  EXPECT_EQ(h.printed[0].LOC.BCO_DESCRIPCION.str(), "Banco del Sur");
}

// The percentage is orders found so far over the size of the selection. With four selected, the
// found ones give 1/4, 2/4 and 3/4; NOPE adds no step, so the run ends at 75 and not 100.
TEST_F(OrderCycleTest, ProgressCountsOnlyOrdersFound) {
  CycleHarness h(db_);
  h.run({"N:OP-0001", "N:NOPE", "N:OP-0002", "N:OP-0003"}, false);
  EXPECT_EQ(h.progress,
            (std::vector<std::string>{"Generando Cheques 25", "Generando Cheques 50", "Generando Cheques 75"}));
  EXPECT_EQ(h.progress_updates, 3);
}

// The order with another beneficiary runs first, so a value left in the shared LOC record would
// show on the second check. DSC_TERCERO keeps the supplier's name even when the check is made out
// to someone else.
TEST_F(OrderCycleTest, OtherBeneficiaryIsPaidOnTheCheckAndDoesNotCarryOver) {
  CycleHarness h(db_);
  h.run({"N:OP-0003", "N:OP-0002"}, false);
  ASSERT_EQ(h.printed.size(), 2u);
  EXPECT_EQ(h.printed[0].LOC.RAZONSOCIAL.str(), "*** Juan P\xe9rez G\xf3mez **********");
  EXPECT_EQ(h.printed[0].LOC.BENEFICIARIO.str(), "Juan P\xe9rez G\xf3mez");
  EXPECT_EQ(h.printed[0].LOC.DSC_TERCERO.str(), "Transportes R\xe1pidos del Valle");
  EXPECT_EQ(h.printed[1].LOC.BENEFICIARIO.str(), "");
}

TEST_F(OrderCycleTest, SettingsAreReadOnceWithTheirDefaultsAndReachPostingAsLowBytes) {
  CycleHarness h(db_);
  h.run({"N:OP-0001"}, true);
  ASSERT_EQ(h.posted_dto.size(), 1u);
  EXPECT_EQ(h.posted_dto[0].GEN_EGRESO.get(), 1);
  EXPECT_EQ(h.posted_dto[0].EGRESO_BCO.get(), 0);
  EXPECT_EQ(h.posted_dto[0].DETALLE.get(), 0);
  EXPECT_EQ(value("SELECT TIPO || '|' || DESCRIPCION || '|' || VALOR FROM VSV WHERE NOMBRE = 'MCH:Cbte_Bco'"),
            "Numerica|Contabilizar Egresos por Comporbante de Cuenta Bancaria|0");
  EXPECT_EQ(value("SELECT DESCRIPCION FROM VSV WHERE NOMBRE = 'Mch:Detalle'"),
            "Detalle de Contabilización por el Tercero");

  // Works only after the first run, which stored the setting's row. Posting receives the low byte:
  // 300 - 256 = 44.
  db_.sql("UPDATE VSV SET VALOR = '300' WHERE NOMBRE = 'CIG:NRO_EGRESO'");
  CycleHarness again(db_);
  // Takes another order because OP-0001 was already posted by the first run.
  again.run({"N:OP-0002"}, true);
  ASSERT_EQ(again.posted_dto.size(), 1u);
  EXPECT_EQ(again.posted_dto[0].GEN_EGRESO.get(), 44);
}

TEST_F(OrderCycleTest, AnOrderThatCannotBeginWaitsItsSecondAndIsLoggedWhileTheRunGoesOn) {
  CycleHarness(db_).run({"N:NOPE"}, false);  // the settings exist before the files are held
  auto holder = db_.connect();
  ASSERT_TRUE(holder->begin(1000));
  // Changes no value, but the write makes the holder's transaction take its lock.
  ASSERT_TRUE(holder->execute("UPDATE BCT SET CHEQUE = CHEQUE WHERE BANCO = '01'"));
  CycleHarness h(db_);
  // The other process holds the files until the run has given up on them and
  // writes its line (which waits its second as well).
  h.db->fault = [&](Operation op, File f) {
    if (op == Operation::Append && f == File::RRU && holder->in_transaction()) holder->rollback();
    // The hook serves only to time the release; false lets the append itself go ahead.
    return false;
  };
  const auto started = std::chrono::steady_clock::now();
  h.run({"N:OP-0002"}, true);
  const auto waited = std::chrono::steady_clock::now() - started;
  if (holder->in_transaction()) holder->rollback();
  const auto log = h.error_log();
  // The first line is NOPE's from the run above, so a single line means OP-0002 went through
  // without being refused.
  if (log.size() == 1) GTEST_SKIP() << "this database takes row locks only; the order did not have to wait";
  ASSERT_EQ(log.size(), 2u);
  // Compares only the start of the line and leaves open what follows it.
  EXPECT_EQ(log[1].rfind("ERROR ORDEN OP-0002 NO PROCESADA: ARCHIVOS OCUPADOS POR OTRO PROCESO", 0), 0u) << log[1];
  EXPECT_TRUE(h.printed.empty());
  // The lower bound sits a little under one second to allow for timer slack; the upper one shows
  // that the run gives up instead of hanging.
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::milliseconds(5000));
}

TEST_F(OrderCycleTest, InterruptStopsBetweenOrdersAndSaysHowManyWereNotReached) {
  CycleHarness h(db_);
  // The harness asks to cancel once one check is printed, so the first order is finished and 3 - 1
  // = 2 are reported as not reached.
  h.cancel_after = 1;
  h.run({"N:OP-0001", "N:OP-0002", "N:OP-0003"}, false);
  EXPECT_EQ(h.printed.size(), 1u);
  EXPECT_EQ(h.notes, (std::vector<std::string>{to_cp1252("Generación cancelada: 2 órdenes no procesadas")}));
}

}  // namespace
