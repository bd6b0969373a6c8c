/*
 * Sends payment orders through CycleHarness against a test database and checks what a posting run
 * leaves behind: the printed vouchers, the error log and the stored rows and counters. The second
 * argument of run chooses between posting (true) and printing a payment that is already stored
 * (false). Keys start with N: for an individual order and G: for a global one, and are handled in
 * the order given, so earlier orders decide which numbers later ones get and whether they are
 * refused. Tests that need another starting state load the company into a fresh TestDatabase, so
 * one case's counters don't reach the next.
 */
#include <gtest/gtest.h>

#include "orders/company_fixture.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

class PostingTest : public CompanyTest {
 protected:
  // Gives the debits and then the credits of one order as a single text: 1,900,000.00 on both
  // sides reads 190000000|190000000. The key is pasted into the SQL as it is, so it must hold no
  // quote. For an order without rows in MCH both sums are NULL, not zero.
  std::string balance(const std::string& cns) const {
    // In cents, so that both databases print the same text.
    return value("SELECT CAST(ROUND(SUM(CASE WHEN TIPO = 'DB' THEN VALOR ELSE 0 END) * 100) AS INTEGER) || '|' || "
                 "CAST(ROUND(SUM(CASE WHEN TIPO = 'CR' THEN VALOR ELSE 0 END) * 100) AS INTEGER) FROM MCH "
                 "WHERE MCPCNS = '" +
                 cns + "'");
  }
};

TEST_F(PostingTest, APostingRunLeavesBalancedVouchersWithUniqueNumbers) {
  CycleHarness h(db_);
  // The three orders share one voucher sequence, hence 1, 2, 3, but cheque numbers come from the
  // paying bank account: OP-0001 takes 1001 from account 01, while OP-0002 and GL-0001 take 5001
  // and 5002 from account 02.
  h.run({"N:OP-0001", "N:OP-0002", "G:GL-0001"}, true);
  EXPECT_EQ(h.error_log(), std::vector<std::string>{});
  // Fatal on purpose: the checks below index printed and would read past its end if an order were
  // missing.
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
  // The voucher number and the cheque number joined into one field.
  EXPECT_EQ(h.printed[0].LOC.CBTE_CNT.str(), "1 - 1001");
  EXPECT_EQ(balance("OP-0001"), "190000000|190000000");
  EXPECT_EQ(balance("GL-0001"), "18000000|18000000");
  EXPECT_EQ(value("SELECT N_CBTE FROM CIG WHERE CNSCIG = 'OP-0001'"), "1");
  // Equal minimum and maximum show that the numbered detail lines of the order carry one and the
  // same cheque.
  EXPECT_EQ(value("SELECT MIN(N_CHEQUE) || '|' || MAX(N_CHEQUE) FROM CIGD WHERE CNSCIG = 'OP-0001'"), "1001|1001");
  EXPECT_EQ(value("SELECT N_CBTE FROM CIGT WHERE CNSCIGT = 'GL-0001'"), "3");
  EXPECT_EQ(value("SELECT CHEQUE FROM BCT WHERE BANCO = '02'"), "5002");
  // The notice names the voucher of an individual order.
  EXPECT_EQ(h.QUEEMAIL[0].COMPROBANTE.str(), "1");
  // The invoices' paid amounts are left alone.
  EXPECT_EQ(value("SELECT CAST(ACUM_PAG AS INTEGER) FROM FCT WHERE CNSFCT = 'F-002'"), "400000");
}

TEST_F(PostingTest, DetailPerThirdPartyAndVoucherPerBankAccount) {
  // With CIG:NRO_EGRESO at 2 the year goes before the voucher number, and with MCH:Cbte_Bco at 1
  // the numbering is kept per bank account. The two orders are paid from different accounts, so
  // both get 2026-1 where the default numbering gives 1 and 2.
  db_.sql("INSERT INTO VSV (NOMBRE, VALOR) VALUES ('Mch:Detalle', '1');"
          "INSERT INTO VSV (NOMBRE, VALOR) VALUES ('MCH:Cbte_Bco', '1');"
          "INSERT INTO VSV (NOMBRE, VALOR) VALUES ('CIG:NRO_EGRESO', '2');");
  CycleHarness h(db_);
  h.run({"N:OP-0001", "N:OP-0002"}, true);
  ASSERT_EQ(h.printed.size(), 2u);
  EXPECT_EQ(h.printed[0].LOC.N_CBTE.str(), "2026-1");
  EXPECT_EQ(h.printed[1].LOC.N_CBTE.str(), "2026-1");  // its own bank account's sequence
  // Without Mch:Detalle the order posts one debit and one credit. With it the debit is split in
  // two, and the balance check below shows that the parts still add up to the credit.
  EXPECT_EQ(value("SELECT count(*) FROM MCH WHERE MCPCNS = 'OP-0001' AND TIPO = 'DB'"), "2");
  EXPECT_EQ(balance("OP-0001"), "190000000|190000000");
}

TEST_F(PostingTest, AFailureAfterPostingLeavesNoTraceButItsLogLine) {
  CycleHarness h(db_);
  // The paying bank cannot be read (its fetch comes once the amount is in
  // words): the order fails after posting, inside its transaction.
  h.db->fault = [&h](Operation op, File f) { return op == Operation::Fetch && f == File::BCO && !h.LINMNT1.blank(); };
  h.run({"N:OP-0001"}, true);
  EXPECT_EQ(h.error_log(), (std::vector<std::string>{"BANCO 01 NO ENCONTRADO"}));
  EXPECT_TRUE(h.printed.empty());
  EXPECT_EQ(value("SELECT count(*) FROM MCH"), "0");
  // Nothing before the bar means that the voucher number is empty again, and 0 that the order
  // still counts as not posted.
  EXPECT_EQ(value("SELECT N_CBTE || '|' || CONTABILIZADO FROM CIG WHERE CNSCIG = 'OP-0001'"), "|0");
  EXPECT_EQ(value("SELECT CHEQUE FROM BCT WHERE BANCO = '01'"), "1000");
  // The numbers given back are used by the next posting.
  CycleHarness again(db_);
  // The fault was set on the first harness, so this run reads the bank normally.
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
  // The repeated order is refused with a log line instead of being skipped silently.
  EXPECT_EQ(second.error_log(), (std::vector<std::string>{"ERROR ORDEN OP-0001 YA CONTABILIZADA"}));
  // Still the one debit and one credit of the first run.
  EXPECT_EQ(value("SELECT count(*) FROM MCH WHERE MCPCNS = 'OP-0001'"), "2");

  CycleHarness reprint(db_);
  // Not a posting run, so the order already posted is accepted and its voucher is built from what
  // the database holds.
  reprint.run({"N:OP-0001"}, false);
  ASSERT_EQ(reprint.printed.size(), 1u);
  const PrintedDetail& a = first.printed[0];
  const PrintedDetail& b = reprint.printed[0];
  EXPECT_EQ(b.LOC.N_CBTE.str(), a.LOC.N_CBTE.str());
  EXPECT_EQ(b.LOC.N_CHEQUE.str(), a.LOC.N_CHEQUE.str());
  EXPECT_EQ(b.LOC.CBTE_CNT.str(), a.LOC.CBTE_CNT.str());
  // Goes through the 18 voucher lines, those the order doesn't use included, so a stray line in
  // the reprint would show too. Amounts are compared exactly: storing and reading back may not
  // shift them.
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(b.LOC.CUENTA[i].str(), a.LOC.CUENTA[i].str());
    EXPECT_EQ(b.LOC.VR_CUENTA[i], a.LOC.VR_CUENTA[i]);
    EXPECT_EQ(b.LOC.TIPO[i].str(), a.LOC.TIPO[i].str());
  }
}

TEST_F(PostingTest, AGlobalOrderAndTheOrdersItSettlesArePaidOnlyOnce) {
  CycleHarness first(db_);
  // The sequence matters: OP-0004 has to be posted before the global order that settles it comes
  // up.
  first.run({"N:OP-0004", "G:GL-0001", "N:OP-0005"}, true);
  // OP-0004 posts; the global order would pay its invoice again; OP-0005,
  // settled by nothing yet, posts on its own.
  ASSERT_EQ(first.printed.size(), 2u);
  // The refusal names the order already paid, not the global order that was being posted.
  EXPECT_EQ(first.error_log(), (std::vector<std::string>{"ERROR ORDEN OP-0004 YA CONTABILIZADA"}));
  CycleHarness second(db_);
  // The refusal holds in a later run as well, so it rests on stored data and not on the memory of
  // the first run.
  second.run({"G:GL-0001"}, true);
  EXPECT_TRUE(second.printed.empty());

  // The opposite sequence needs a company in which OP-0004 is still unpaid.
  TestDatabase fresh;
  // A fatal failure inside a helper ends just the helper. This macro ends the test too, so it
  // doesn't go on with a half-loaded company.
  ASSERT_NO_FATAL_FAILURE(load_company(fresh));
  CycleHarness global_first(fresh);
  global_first.run({"G:GL-0001", "N:OP-0004", "N:OP-0005"}, true);
  ASSERT_EQ(global_first.printed.size(), 1u);
  EXPECT_EQ(global_first.error_log(),
            (std::vector<std::string>{"ERROR ORDEN OP-0004 YA CONTABILIZADA", "ERROR ORDEN OP-0005 YA CONTABILIZADA"}));
}

TEST_F(PostingTest, RefusalsSayWhy) {
  // One change that spoils the company data, the order it affects and the exact log line expected.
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
    ASSERT_NO_FATAL_FAILURE(load_company(fresh));
    // The change goes in before the run, on a company of its own, so one case can't cause the
    // refusal of another.
    fresh.sql(c.setup);
    CycleHarness h(fresh);
    h.run({c.order}, true);
    EXPECT_TRUE(h.printed.empty());
    EXPECT_EQ(h.error_log(), std::vector<std::string>{c.log});
  }
}


// A counter as stored, and what two orders paid from the same bank account get from it.
struct CounterCase {
  const char* name;
  const char* table;                 // BCT (cheques of account 01 CENTRO 110-22) or SECUENCIA (voucher sequence EGRESO)
  const char* stored;                // SQL value
  // A null pointer leaves the column's type as it is. That differs from the empty text, which
  // makes the case skip PostgreSQL.
  const char* pg_type;               // the column's type on PostgreSQL when BIGINT cannot hold the value; "" = none can
  bool year_prefix;                  // voucher numbers carry the year of payment
  std::vector<std::string> numbers;  // the numbers printed, in order
  // Empty when both orders get a number.
  std::string refusal;               // the reason of every order refused, after "ERROR NUMERACION ORDEN K <counter>: "
  const char* last;                  // the counter as stored after the run
};

// A number may fill 16 characters but not exceed them. From 9999999999999998 the first order gets
// 9999999999999999, and the second is refused because the next number has 17 digits. The prefix
// counts as well: 2026-99999999999 is 5 + 11 = 16 characters. The values around 2^31 and 2^32 show
// that counting goes on past 32 bits.
TEST_F(PostingTest, CountersGiveWholeNumbersThatNeverWrapRepeatOrOutgrowTheirField) {
  const std::string too_long = "SIGUIENTE NUMERO NO CABE EN 16 CARACTERES";
  const std::string not_valid = "ULTIMO NUMERO NO VALIDO";
  const CounterCase cases[] = {
      {"cheque 2^31-1", "BCT", "2147483647", nullptr, false, {"2147483648", "2147483649"}, "", "2147483649"},
      {"cheque 2^32-1", "BCT", "4294967295", nullptr, false, {"4294967296", "4294967297"}, "", "4294967297"},
      {"cheque 2^63-1", "BCT", "9223372036854775807", nullptr, false, {}, too_long, "9223372036854775807"},
      {"cheque with 16 digits",
       "BCT",
       "9999999999999998",
       nullptr,
       false,
       {"9999999999999999"},
       too_long,
       "9999999999999999"},
      {"cheque negative", "BCT", "-5", nullptr, false, {}, not_valid, "-5"},
      {"cheque text", "BCT", "'mil'", "", false, {}, not_valid, "mil"},
      {"cheque real", "BCT", "5.5", "DOUBLE PRECISION", false, {}, not_valid, "5.5"},
      {"voucher 2^31-1", "SECUENCIA", "2147483647", nullptr, false, {"2147483648", "2147483649"}, "", "2147483649"},
      {"voucher 2^32-1", "SECUENCIA", "4294967295", nullptr, false, {"4294967296", "4294967297"}, "", "4294967297"},
      {"voucher 2^63-1", "SECUENCIA", "9223372036854775807", nullptr, false, {}, too_long, "9223372036854775807"},
      {"voucher with the year",
       "SECUENCIA",
       "99999999998",
       nullptr,
       true,
       {"2026-99999999999"},
       too_long,
       "99999999999"},
      {"voucher negative", "SECUENCIA", "-1", nullptr, false, {}, not_valid, "-1"},
      {"voucher text", "SECUENCIA", "'siete'", "", false, {}, not_valid, "siete"},
      {"voucher real", "SECUENCIA", "2.5", "DOUBLE PRECISION", false, {}, not_valid, "2.5"},
  };
  // Sharing an account makes the second order start from the counter the first one left.
  const char* orders[] = {"OP-0001", "OP-0003"};  // both paid from account 01 CENTRO 110-22
  for (const CounterCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (db_.postgres() && c.pg_type && !*c.pg_type) continue;  // a BIGINT column refuses a text
    TestDatabase fresh;
    ASSERT_NO_FATAL_FAILURE(load_company(fresh));
    // Compares the text, since comparing two char pointers would compare addresses.
    const bool cheque = std::string_view(c.table) == "BCT";
    const char* column = cheque ? "CHEQUE" : "ULTIMO";
    // The column type has to change before the value is stored, or a BIGINT column would round 5.5
    // to a whole number.
    if (fresh.postgres() && c.pg_type)
      fresh.sql(std::string("ALTER TABLE ") + c.table + " ALTER COLUMN " + column + " TYPE " + c.pg_type);
    if (cheque)
      fresh.sql(std::string("UPDATE BCT SET CHEQUE = ") + c.stored + " WHERE BANCO = '01'");
    else
      fresh.sql(std::string("INSERT INTO SECUENCIA (NOMBRE, ULTIMO) VALUES ('EGRESO', ") + c.stored + ")");
    if (c.year_prefix) fresh.sql("INSERT INTO VSV (NOMBRE, VALOR) VALUES ('CIG:NRO_EGRESO', '2')");

    CycleHarness h(fresh);
    h.run({std::string("N:") + orders[0], std::string("N:") + orders[1]}, true);
    std::vector<std::string> numbers;
    for (const PrintedDetail& p : h.printed) numbers.push_back(cheque ? p.LOC.N_CHEQUE.str() : p.LOC.N_CBTE.str());
    EXPECT_EQ(numbers, c.numbers);
    // Once the counter cannot give a number, every later order is refused.
    std::vector<std::string> log;
    const std::string counter = cheque ? "CUENTA BANCARIA 01 CENTRO 110-22" : "SECUENCIA EGRESO";
    // Starts at the first order without a number: one number printed leaves OP-0003 refused, none
    // leaves both.
    for (std::size_t i = c.numbers.size(); i < 2; ++i)
      log.push_back("ERROR NUMERACION ORDEN " + std::string(orders[i]) + " " + counter + ": " + c.refusal);
    EXPECT_EQ(h.error_log(), log);
    // A refusal leaves the counter as it was, even when it holds a text such as mil.
    EXPECT_EQ(fresh.value(std::string("SELECT ") + column + " FROM " + c.table +
                          (cheque ? " WHERE BANCO = '01'" : " WHERE NOMBRE = 'EGRESO'")),
              c.last);
    // A refused order takes no number and posts nothing.
    EXPECT_EQ(fresh.value("SELECT count(DISTINCT MCPCNS) FROM MCH"), std::to_string(numbers.size()));
    if (cheque) {
      // The voucher sequence has no row until a number is taken from it. With both cheques refused
      // there must be none, so a voucher number is not used up by an order that fails on its
      // cheque.
      EXPECT_EQ(fresh.value("SELECT count(*) FROM SECUENCIA"), numbers.empty() ? "0" : "1");
    } else {
      // The same in the other direction: the cheque counter starts at 1000 and moves on by one per
      // order paid, not per order tried.
      EXPECT_EQ(fresh.value("SELECT CHEQUE FROM BCT WHERE BANCO = '01'"), std::to_string(1000 + numbers.size()));
    }
  }
}

}  // namespace
