#include <gtest/gtest.h>

#include "orders/company_fixture.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

class PostingTest : public CompanyTest {
 protected:
  std::string balance(const std::string& cns) const {
    // In cents, so that both databases print the same text.
    return value("SELECT CAST(ROUND(SUM(CASE WHEN TIPO = 'DB' THEN VALOR ELSE 0 END) * 100) AS INTEGER) || '|' || "
                 "CAST(ROUND(SUM(CASE WHEN TIPO = 'CR' THEN VALOR ELSE 0 END) * 100) AS INTEGER) FROM MCH "
                 "WHERE MCPCNS = '" + cns + "'");
  }
};

TEST_F(PostingTest, APostingRunLeavesBalancedVouchersWithUniqueNumbers) {
  CycleHarness h(db_);
  h.run({"N:OP-0001", "N:OP-0002", "G:GL-0001"}, true);
  EXPECT_EQ(h.error_log(), std::vector<std::string>{});
  ASSERT_EQ(h.printed.size(), 3u);
  EXPECT_EQ(h.printed[0].LOC.N_CBTE.str(), "1");
  EXPECT_EQ(h.printed[0].LOC.N_CHEQUE.str(), "1001");
  EXPECT_EQ(h.printed[1].LOC.N_CBTE.str(), "2");
  EXPECT_EQ(h.printed[1].LOC.N_CHEQUE.str(), "5001");
  EXPECT_EQ(h.printed[2].LOC.N_CBTE.str(), "3");
  EXPECT_EQ(h.printed[2].LOC.N_CHEQUE.str(), "5002");
  // The movements that posting returned make the voucher lines: credit first.
  EXPECT_EQ(h.printed[0].LOC.CUENTA[0].str(), "11100501");
  EXPECT_EQ(h.printed[0].LOC.TIPO[0].str(), "CR");
  EXPECT_DOUBLE_EQ(h.printed[0].LOC.VR_CUENTA[0], 1900000.0);
  EXPECT_EQ(h.printed[0].LOC.CUENTA[1].str(), "23359501");
  EXPECT_EQ(h.printed[0].LOC.CBTE_CNT.str(), "1 - 1001");
  EXPECT_EQ(balance("OP-0001"), "190000000|190000000");
  EXPECT_EQ(balance("GL-0001"), "18000000|18000000");
  EXPECT_EQ(value("SELECT N_CBTE FROM CIG WHERE CNSCIG = 'OP-0001'"), "1");
  EXPECT_EQ(value("SELECT MIN(N_CHEQUE) || '|' || MAX(N_CHEQUE) FROM CIGD WHERE CNSCIG = 'OP-0001'"), "1001|1001");
  EXPECT_EQ(value("SELECT N_CBTE FROM CIGT WHERE CNSCIGT = 'GL-0001'"), "3");
  EXPECT_EQ(value("SELECT CHEQUE FROM BCT WHERE BANCO = '02'"), "5002");
  // The notice names the voucher of an individual order.
  EXPECT_EQ(h.QUEEMAIL[0].COMPROBANTE.str(), "1");
  // The invoices' paid amounts are left alone.
  EXPECT_EQ(value("SELECT CAST(ACUM_PAG AS INTEGER) FROM FCT WHERE CNSFCT = 'F-002'"), "400000");
}

TEST_F(PostingTest, DetailPerThirdPartyAndVoucherPerBankAccount) {
  db_.sql("INSERT INTO VSV (NOMBRE, VALOR) VALUES ('Mch:Detalle', '1');"
          "INSERT INTO VSV (NOMBRE, VALOR) VALUES ('MCH:Cbte_Bco', '1');"
          "INSERT INTO VSV (NOMBRE, VALOR) VALUES ('CIG:NRO_EGRESO', '2');");
  CycleHarness h(db_);
  h.run({"N:OP-0001", "N:OP-0002"}, true);
  ASSERT_EQ(h.printed.size(), 2u);
  EXPECT_EQ(h.printed[0].LOC.N_CBTE.str(), "2026-1");
  EXPECT_EQ(h.printed[1].LOC.N_CBTE.str(), "2026-1");  // its own bank account's sequence
  EXPECT_EQ(value("SELECT count(*) FROM MCH WHERE MCPCNS = 'OP-0001' AND TIPO = 'DB'"), "2");
  EXPECT_EQ(balance("OP-0001"), "190000000|190000000");
}

TEST_F(PostingTest, AFailureAfterPostingLeavesNoTraceButItsLogLine) {
  CycleHarness h(db_);
  h.db->fault = [&h](Operation op, File f) { return op == Operation::Fetch && f == File::BCO && !h.posted_dto.empty(); };
  h.run({"N:OP-0001"}, true);
  EXPECT_EQ(h.error_log(), (std::vector<std::string>{"BANCO 01 NO ENCONTRADO"}));
  EXPECT_TRUE(h.printed.empty());
  EXPECT_EQ(value("SELECT count(*) FROM MCH"), "0");
  EXPECT_EQ(value("SELECT N_CBTE || '|' || CONTABILIZADO FROM CIG WHERE CNSCIG = 'OP-0001'"), "|0");
  EXPECT_EQ(value("SELECT CHEQUE FROM BCT WHERE BANCO = '01'"), "1000");
  // The numbers given back are used by the next posting.
  CycleHarness again(db_);
  again.run({"N:OP-0001"}, true);
  ASSERT_EQ(again.printed.size(), 1u);
  EXPECT_EQ(again.printed[0].LOC.N_CBTE.str(), "1");
  EXPECT_EQ(again.printed[0].LOC.N_CHEQUE.str(), "1001");
}

TEST_F(PostingTest, ASecondPostingRunPaysNothingTwiceAndAReprintShowsTheStoredPayment) {
  CycleHarness first(db_);
  first.run({"N:OP-0001"}, true);
  ASSERT_EQ(first.printed.size(), 1u);

  CycleHarness second(db_);
  second.run({"N:OP-0001"}, true);
  EXPECT_TRUE(second.printed.empty());
  EXPECT_EQ(second.error_log(), (std::vector<std::string>{"ERROR ORDEN OP-0001 YA CONTABILIZADA"}));
  EXPECT_EQ(value("SELECT count(*) FROM MCH WHERE MCPCNS = 'OP-0001'"), "2");

  CycleHarness reprint(db_);
  reprint.run({"N:OP-0001"}, false);
  ASSERT_EQ(reprint.printed.size(), 1u);
  const PrintedDetail& a = first.printed[0];
  const PrintedDetail& b = reprint.printed[0];
  EXPECT_EQ(b.LOC.N_CBTE.str(), a.LOC.N_CBTE.str());
  EXPECT_EQ(b.LOC.N_CHEQUE.str(), a.LOC.N_CHEQUE.str());
  EXPECT_EQ(b.LOC.CBTE_CNT.str(), a.LOC.CBTE_CNT.str());
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(b.LOC.CUENTA[i].str(), a.LOC.CUENTA[i].str());
    EXPECT_EQ(b.LOC.VR_CUENTA[i], a.LOC.VR_CUENTA[i]);
    EXPECT_EQ(b.LOC.TIPO[i].str(), a.LOC.TIPO[i].str());
  }
}

TEST_F(PostingTest, AGlobalOrderAndTheOrdersItSettlesArePaidOnlyOnce) {
  CycleHarness first(db_);
  first.run({"N:OP-0004", "G:GL-0001", "N:OP-0005"}, true);
  // OP-0004 posts; the global order would pay its invoice again; OP-0005,
  // settled by nothing yet, posts on its own.
  ASSERT_EQ(first.printed.size(), 2u);
  EXPECT_EQ(first.error_log(), (std::vector<std::string>{"ERROR ORDEN OP-0004 YA CONTABILIZADA"}));
  CycleHarness second(db_);
  second.run({"G:GL-0001"}, true);
  EXPECT_TRUE(second.printed.empty());

  TestDatabase fresh;
  {
    auto conn = fresh.connect();
    std::string error;
    ASSERT_TRUE(load_demo_company(*conn, error)) << error;
  }
  CycleHarness global_first(fresh);
  global_first.run({"G:GL-0001", "N:OP-0004", "N:OP-0005"}, true);
  ASSERT_EQ(global_first.printed.size(), 1u);
  EXPECT_EQ(global_first.error_log(), (std::vector<std::string>{"ERROR ORDEN OP-0004 YA CONTABILIZADA",
                                                                 "ERROR ORDEN OP-0005 YA CONTABILIZADA"}));
}

TEST_F(PostingTest, RefusalsSayWhy) {
  struct Case {
    const char* setup;
    const char* order;
    const char* log;
  } cases[] = {
      {"DELETE FROM BCT WHERE BANCO = '02'", "N:OP-0002",
       "ERROR CUENTA BANCARIA 02 NORTE 220-33 NO ENCONTRADA PARA ORDEN OP-0002"},
      {"UPDATE CIG SET VALOR = 1 WHERE CNSCIG = 'OP-0002'", "N:OP-0002",
       "ERROR VALOR DE LA ORDEN OP-0002 DIFIERE DE LA SUMA DE SU DETALLE"},
      {"UPDATE FCT SET CUENTA = '' WHERE CNSFCT = 'F-003'", "N:OP-0002",
       "ERROR FACTURA F-003 SIN CUENTA CONTABLE POR PAGAR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    TestDatabase fresh;
    {
      auto conn = fresh.connect();
      std::string error;
      ASSERT_TRUE(load_demo_company(*conn, error)) << error;
    }
    fresh.sql(c.setup);
    CycleHarness h(fresh);
    h.run({c.order}, true);
    EXPECT_TRUE(h.printed.empty());
    EXPECT_EQ(h.error_log(), std::vector<std::string>{c.log});
  }
}

}  // namespace
