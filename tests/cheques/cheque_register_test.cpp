// The cheque register written with the posting: one row per cheque number,
// in the order's transaction, on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include "data/cp1252.hpp"
#include "orders/company_fixture.hpp"
#include "support/register_invariants.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

class ChequeRegisterTest : public CompanyTest {
 protected:
  Rows rows(const std::string& sql) const { return db_.rows(sql); }
  std::vector<std::string> faults() const { return register_faults(*db_.connect()); }
};

TEST_F(ChequeRegisterTest, EveryPostedChequeIsRegisteredWithItsPaymentAsTheCheckPrintsIt) {
  CycleHarness h(db_);
  h.run({"N:OP-0001", "N:OP-0002", "N:OP-0003", "G:GL-0001"}, true);
  ASSERT_EQ(h.error_log(), std::vector<std::string>{});
  ASSERT_EQ(h.printed.size(), 4u);
  // The amount the check carries (OP-0002 is 234567.50: its check says 234568),
  // the payee between the guards of the payee line (OP-0003 pays another beneficiary).
  EXPECT_EQ(rows("SELECT BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, N_CBTE, TIPO, CNS, BENEFICIARIO, "
                 "CAST(ROUND(VALOR * 100) AS INTEGER), FECHA, USUARIO, ESTADO, SALIDA_CHEQUE, SALIDA_AVISO, "
                 "CHEQUE_ANTERIOR, CHEQUE_NUEVO, IMPRESIONES FROM CHQ ORDER BY BANCO, N_CHEQUE"),
            (Rows{{"01", "CENTRO", "110-22", "1001", "1", "N", "OP-0001", "Ferretería El Tornillo S.A.S.", "190000000",
                   "2026-12-22", "tesorero", "emitido", "pendiente", "", "0", "0", "0"},
                  {"01", "CENTRO", "110-22", "1002", "3", "N", "OP-0003", "Juan Pérez Gómez", "9000000", "2026-12-22",
                   "tesorero", "emitido", "pendiente", "", "0", "0", "0"},
                  {"02", "NORTE", "220-33", "5001", "2", "N", "OP-0002", "Papelería Central Ltda", "23456800",
                   "2026-12-22", "tesorero", "emitido", "pendiente", "", "0", "0", "0"},
                  {"02", "NORTE", "220-33", "5002", "4", "G", "GL-0001", "Papelería Central Ltda", "18000000",
                   "2026-12-22", "tesorero", "emitido", "pendiente", "", "0", "0", "0"}}));
  for (const PrintedDetail& p : h.printed) {
    const Rows payee = rows("SELECT BENEFICIARIO FROM CHQ WHERE N_CHEQUE = " + p.LOC.N_CHEQUE.str());
    ASSERT_EQ(payee.size(), 1u);
    EXPECT_EQ("*** " + payee[0][0] + " **********", to_utf8(p.LOC.RAZONSOCIAL.clipped()));
  }
  // One run, one id; the moment in ISO 8601.
  const Rows runs = rows("SELECT count(DISTINCT CORRIDA), min(CORRIDA), min(MOMENTO) FROM CHQ");
  EXPECT_EQ(runs[0][0], "1");
  EXPECT_FALSE(runs[0][1].empty());
  EXPECT_EQ(runs[0][2].size(), 19u) << runs[0][2];
  EXPECT_EQ(runs[0][2][10], 'T') << runs[0][2];
  EXPECT_EQ(faults(), std::vector<std::string>{});

  // A print-only run registers nothing.
  CycleHarness reprint(db_);
  reprint.run({"N:OP-0001"}, false);
  ASSERT_EQ(reprint.printed.size(), 1u);
  EXPECT_EQ(rows("SELECT count(*) FROM CHQ"), (Rows{{"4"}}));
}

// The run's destination, read once, tells the register whether the cheque's
// notice is due: only a destination that sends notices (in any case) makes one.
TEST_F(ChequeRegisterTest, ANoticeIsDueOnlyWhereTheDestinationSendsNotices) {
  struct Case {
    const char* destination;
    const char* order;
    const char* notice;
  };
  for (const Case& c : {Case{"eMail   ", "N:OP-0001", "pendiente"}, Case{"MetaFile", "N:OP-0002", ""}}) {
    CycleHarness h(db_);
    h.db->KVT.DESTINO = c.destination;
    h.run({c.order}, true);
    ASSERT_EQ(h.printed.size(), 1u) << c.destination;
    EXPECT_EQ(rows(std::string("SELECT SALIDA_AVISO FROM CHQ WHERE CNS = '") + (c.order + 2) + "'"), (Rows{{c.notice}}))
        << c.destination;
  }
}

TEST_F(ChequeRegisterTest, ARolledBackPostingLeavesNoRowAndItsNumberGoesToTheNextPosting) {
  CycleHarness h(db_);
  // The paying bank cannot be read (its fetch comes once the amount is in
  // words): the order fails after posting, inside its transaction.
  h.db->fault = [&h](Operation op, File f) { return op == Operation::Fetch && f == File::BCO && !h.LINMNT1.blank(); };
  h.run({"N:OP-0001"}, true);
  EXPECT_TRUE(h.printed.empty());
  EXPECT_EQ(rows("SELECT count(*) FROM CHQ"), (Rows{{"0"}}));
  EXPECT_EQ(faults(), std::vector<std::string>{});

  CycleHarness again(db_);
  again.run({"N:OP-0001"}, true);
  ASSERT_EQ(again.printed.size(), 1u);
  EXPECT_EQ(rows("SELECT N_CHEQUE, CNS FROM CHQ"), (Rows{{"1001", "OP-0001"}}));
  EXPECT_EQ(faults(), std::vector<std::string>{});
}

TEST_F(ChequeRegisterTest, ANumberTheRegisterHoldsIsNeverGivenAgain) {
  // The account's counter was set back below a cheque already issued.
  db_.sql("INSERT INTO CHQ (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, ESTADO) VALUES ('01', 'CENTRO', '110-22', 1001, "
          "'anulado')");
  CycleHarness h(db_);
  h.run({"N:OP-0001", "N:OP-0002"}, true);
  EXPECT_EQ(h.error_log(),
            (std::vector<std::string>{
                "ERROR NUMERACION ORDEN OP-0001 CUENTA BANCARIA 01 CENTRO 110-22: CHEQUE 1001 YA REGISTRADO"}));
  ASSERT_EQ(h.printed.size(), 1u);  // the other account's order is paid
  EXPECT_EQ(rows("SELECT CONTABILIZADO, N_CBTE FROM CIG WHERE CNSCIG = 'OP-0001'"), (Rows{{"0", ""}}));
  EXPECT_EQ(rows("SELECT CHEQUE FROM BCT WHERE BANCO = '01'"), (Rows{{"1000"}}));
  EXPECT_EQ(rows("SELECT count(*) FROM MCH WHERE MCPCNS = 'OP-0001'"), (Rows{{"0"}}));
}

TEST_F(ChequeRegisterTest, ALongPayeeIsRegisteredAsFarAsTheCheckPrintsIt) {
  const std::string name(90, 'A');
  db_.sql("UPDATE PRO SET RAZONSOCIAL = '" + name + "' WHERE IDTERCERO = '800100200'");
  CycleHarness h(db_);
  h.run({"N:OP-0001"}, true);
  ASSERT_EQ(h.printed.size(), 1u);
  // The check shows the first 65 characters of the name, and the register the same.
  EXPECT_EQ(rows("SELECT BENEFICIARIO FROM CHQ"), (Rows{{name.substr(0, 65)}}));
  const std::string longer(110, 'B');
  db_.sql("UPDATE PRO SET RAZONSOCIAL = '" + longer + "' WHERE IDTERCERO = '900300400'");
  h.run({"N:OP-0002"}, true);
  EXPECT_EQ(rows("SELECT BENEFICIARIO FROM CHQ WHERE CNS = 'OP-0002'"), (Rows{{std::string(65, 'B')}}));
}

// The checker that the concurrency and crash tests share finds each way the
// register can part from the postings.
TEST_F(ChequeRegisterTest, TheInvariantCheckerFindsARegisterThatPartsFromThePostings) {
  struct Case {
    const char* breakage;
    const char* fault;  // start of the fault found
  } cases[] = {
      {"DELETE FROM CHQ WHERE CNS = 'OP-0001'", "posted order N:OP-0001 has 0 issued cheques"},
      {"UPDATE CHQ SET ESTADO = 'anulado' WHERE CNS = 'OP-0001'", "posted order N:OP-0001 has 0 issued cheques"},
      {"UPDATE CHQ SET N_CBTE = '9' WHERE CNS = 'OP-0001'", "posted order N:OP-0001: voucher 1, register 9"},
      {"UPDATE CIGD SET N_CHEQUE = '999' WHERE CNSCIG = 'OP-0001'", "posted order N:OP-0001: its lines carry"},
      {"UPDATE CHQ SET CTA_BCO = '999' WHERE CNS = 'OP-0001'", "posted order N:OP-0001: the register pays it from"},
      {"INSERT INTO CHQ (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, TIPO, CNS, ESTADO, SALIDA_CHEQUE) VALUES ('01', "
       "'CENTRO', '110-22', 77, 'N', 'OP-0004', 'emitido', 'pendiente')",
       "cheque 01/CENTRO/110-22 77 is issued for N:OP-0004, which is not posted"},
      {"UPDATE CHQ SET SALIDA_AVISO = 'perdido' WHERE CNS = 'OP-0001'", "cheque 01/CENTRO/110-22 1001 of N:OP-0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.breakage);
    TestDatabase fresh;
    load_company(fresh);
    CycleHarness h(fresh);
    h.run({"N:OP-0001", "N:OP-0002"}, true);
    ASSERT_EQ(register_faults(*fresh.connect()), std::vector<std::string>{});
    fresh.sql(c.breakage);
    const std::vector<std::string> found = register_faults(*fresh.connect());
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
    EXPECT_EQ(found[0].rfind(c.fault, 0), 0u) << found[0];
  }
}

}  // namespace
