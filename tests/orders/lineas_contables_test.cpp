/*
 * Checks the accounting lines that a printed voucher shows for its order. movements() writes
 * ledger rows for OP-0002 straight into MCH, then print_only() runs the cycle without posting and
 * returns the one detail printed. The cycle merges the rows by account, nets debits against
 * credits and fills the parallel arrays CUENTA, DCS_CUE, VR_CUENTA and TIPO, where an empty
 * account marks an unused line.
 */
#include <gtest/gtest.h>

#include "orders/company_fixture.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

class VoucherLinesTest : public CompanyTest {
 protected:
  // Movements of order OP-0002 as the ledger holds them: account, side, amount.
  void movements(const std::vector<std::tuple<std::string, std::string, double>>& rows) {
    std::string sql;
    int n = 0;
    for (const auto& [cuenta, tipo, valor] : rows) {
      ++n;
      // Row n gets voucher E n, document D n and percentage n, so a test can tell from the printed
      // voucher which stored row it came from.
      sql += "INSERT INTO MCH (COMPANIA, MCPCNS, COMPROBANTE, DOCUMENTO, CUENTA, TIPO, VALOR, PORCENTAJE) VALUES "
             "('EMP01', 'OP-0002', 'E" +
             std::to_string(n) + "', 'D" + std::to_string(n) + "', '" + cuenta + "', '" + tipo + "', " +
             std::to_string(valor) + ", " + std::to_string(n) + ");";
    }
    db_.sql(sql);
  }
  PrintedDetail print_only() {
    CycleHarness h(db_);
    h.run({"N:OP-0002"}, false);
    EXPECT_EQ(h.printed.size(), 1u);
    last_qmch1 = h.QMCH1;
    // A failed EXPECT does not leave the function, so an empty list needs its own answer here; an
    // ASSERT cannot be used in a function that returns a value.
    return h.printed.empty() ? PrintedDetail{} : h.printed[0];
  }
  std::vector<QMCH1_Record> last_qmch1;
};

// The amount is the difference between the two sides and the side is that of the larger one:
// debits of 100 against credits of 30 give 70 DB. Equal sides give 0 and count as DB.
TEST_F(VoucherLinesTest, SidesAndAmountsOfOneAccount) {
  struct Case {
    std::vector<std::tuple<std::string, std::string, double>> rows;
    double value;
    const char* side;
  } cases[] = {
      {{{"23359501", "DB", 100.0}, {"23359501", "CR", 30.0}}, 70.0, "DB"},
      {{{"23359501", "CR", 100.0}, {"23359501", "DB", 30.0}}, 70.0, "CR"},
      {{{"23359501", "DB", 50.0}, {"23359501", "CR", 50.0}}, 0.0, "DB"},
      {{{"23359501", "db", 40.0}}, 40.0, "CR"},  // not exactly "DB": a credit
      {{{"23359501", "", 40.0}}, 40.0, "CR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    // All cases share one database, so the movements of the previous case would be added to this
    // one.
    db_.sql("DELETE FROM MCH");
    movements(c.rows);
    const PrintedDetail p = print_only();
    EXPECT_EQ(p.LOC.CUENTA[0].str(), "23359501");
    EXPECT_EQ(p.LOC.DCS_CUE[0].str(), "Proveedores nacionales");
    EXPECT_DOUBLE_EQ(p.LOC.VR_CUENTA[0], c.value);
    EXPECT_EQ(p.LOC.TIPO[0].str(), c.side);
    EXPECT_EQ(p.LOC.CUENTA[1].str(), "");
  }
}

TEST_F(VoucherLinesTest, CreditsComeFirstAndTheFirstMovementNamesTheVoucher) {
  // The debit is stored first, as E1, and the credit second, as E2. Expecting E2 - D2 shows that
  // the voucher name goes with the first printed line and not with the first stored row.
  movements({{"23359501", "DB", 234567.5}, {"11100502", "CR", 234567.5}});
  const PrintedDetail p = print_only();
  EXPECT_EQ(p.LOC.CUENTA[0].str(), "11100502");
  EXPECT_EQ(p.LOC.TIPO[0].str(), "CR");
  EXPECT_EQ(p.LOC.CUENTA[1].str(), "23359501");
  EXPECT_EQ(p.LOC.CBTE_CNT.str(), "E2 - D2");
}

TEST_F(VoucherLinesTest, AccountsAgreeingInTwentyCharactersMakeOneLineAndUnknownAccountsHaveNoName) {
  // The first two accounts differ only from character 21 on, so they merge into one line of 10 + 5
  // = 15.
  movements({{"1234567890123456789012", "DB", 10.0}, {"1234567890123456789099", "DB", 5.0}, {"999", "DB", 1.0}});
  const PrintedDetail p = print_only();
  EXPECT_EQ(p.LOC.CUENTA[0].str(), "1234567890123456");  // 16 characters shown
  EXPECT_DOUBLE_EQ(p.LOC.VR_CUENTA[0], 15.0);
  EXPECT_EQ(p.LOC.CUENTA[1].str(), "999");
  EXPECT_EQ(p.LOC.DCS_CUE[1].str(), "");
}

TEST_F(VoucherLinesTest, AtMostEighteenLinesAreFilled) {
  std::vector<std::tuple<std::string, std::string, double>> rows;
  for (int i = 0; i < 25; ++i) rows.emplace_back("5" + std::to_string(100 + i), "DB", 1.0 + i);
  movements(rows);
  const PrintedDetail p = print_only();
  // Index 17 is the eighteenth line and holds the account made with i = 17, 5 followed by 117. The
  // seven accounts after it are left out.
  EXPECT_EQ(p.LOC.CUENTA[17].str(), "5117");
  EXPECT_EQ(p.LOC.CUENTA[18].str(), "");
  EXPECT_DOUBLE_EQ(p.LOC.VR_CUENTA[18], 0.0);
  EXPECT_EQ(last_qmch1.size(), 0u);  // emptied after the printed order
}

TEST_F(VoucherLinesTest, MovementsThatStopThroughADatabaseFaultAreLoggedAndTheVoucherShowsNone) {
  movements({{"23359501", "DB", 234567.5}, {"11100502", "CR", 234567.5}});
  // Only the second movement is broken, so the first may already have been read when the fault
  // comes; it must not appear on the voucher either.
  db_.sql(std::string("UPDATE MCH SET AUXILIAR = '") + kRowBreaker + "' WHERE COMPROBANTE = 'E2'");
  break_rows("MCH", "AUXILIAR");
  CycleHarness h(db_);
  h.run({"N:OP-0002"}, false);
  EXPECT_EQ(h.error_log(), (std::vector<std::string>{"ERROR EN SENTENCIA SQL SELECT * FROM MCH WHERE MCH.MCPCNS = "
                                                     "'OP-0002' " +
                                                     overflow_text()}));
  // The order itself is sound: it is printed, with a voucher that shows no half of its movements.
  ASSERT_EQ(h.printed.size(), 1u);
  EXPECT_EQ(h.printed[0].LOC.CUENTA[0].str(), "");
  EXPECT_EQ(h.printed[0].LOC.CBTE_CNT.str(), "");
}

TEST_F(VoucherLinesTest, AConsecutiveHoldingAQuoteSelectsOnlyItsOwnRows) {
  // In SQL the doubled quote stands for one, and the C++ double backslash is one character, so
  // these rows carry the same key as the selection below. The movement under the key O is a decoy:
  // a key cut at its quote would bring in account 11100502.
  db_.sql(
      "INSERT INTO CIG (CNSCIG, IDTERCERO, FECHA, VALOR) VALUES ('O''R; -- 1\\', '900300400', '2026-01-05', 10);"
      "INSERT INTO CIGD (CNSCIG, CNSFCT, FORMAPAGO, BANCO, SUCURSAL, VALOR) VALUES "
      "('O''R; -- 1\\', 'F-005', 'CH', '02', 'NORTE', 10);"
      "INSERT INTO MCH (COMPANIA, MCPCNS, CUENTA, TIPO, VALOR) VALUES ('EMP01', 'O''R; -- 1\\', '23359501', 'DB', 10);"
      "INSERT INTO MCH (COMPANIA, MCPCNS, CUENTA, TIPO, VALOR) VALUES ('EMP01', 'O', '11100502', 'DB', 99);");
  CycleHarness h(db_);
  h.run({"N:O'R; -- 1\\"}, false);
  ASSERT_EQ(h.printed.size(), 1u) << (h.error_log().empty() ? "" : h.error_log()[0]);
  EXPECT_EQ(h.printed[0].LOC.DESCRIPCION.str(), "CANCELA FACTURA Nro.  PC-80");
  EXPECT_EQ(h.printed[0].LOC.CUENTA[0].str(), "23359501");
  EXPECT_EQ(h.printed[0].LOC.CUENTA[1].str(), "");
  EXPECT_EQ(h.printed[0].RPT.DIAPAG.view(), "5 ");
  EXPECT_EQ(h.printed[0].RPT.MESPAG.view(), "1 ");
}

}  // namespace
