/*
 * Calls pending_orders directly on the tables of the sample company and checks which orders come
 * back, in what sequence and with what details. Where a case needs other data, the test first
 * changes rows by SQL and then reads through listed(), which opens its own connection and reduces
 * an order to its kind:number key.
 */
#include "register/pending_orders.hpp"

#include <gtest/gtest.h>

#include "orders/company_fixture.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

class PendingOrdersTest : public CompanyTest {
 protected:
  std::vector<std::string> listed(const std::string& company, const PendingFilter& filter = {}) {
    auto c = db_.connect();
    std::vector<PendingOrder> orders;
    std::string error;
    // A failed query is recorded without stopping, because a fatal ASSERT cannot be used in a
    // function that returns a value; the caller then compares whatever was listed.
    EXPECT_TRUE(pending_orders(*c, company, filter, orders, error)) << error;
    std::vector<std::string> keys;
    for (const PendingOrder& o : orders) keys.push_back(o.kind + ":" + o.cns);
    return keys;
  }
};

TEST_F(PendingOrdersTest, ListsTheCompanysUnpostedOrdersWithSupplierDateAmountAndPayingBank) {
  auto c = db_.connect();
  std::vector<PendingOrder> orders;
  std::string error;
  ASSERT_TRUE(pending_orders(*c, "EMP01", {}, orders, error)) << error;
  ASSERT_EQ(orders.size(), 6u);
  const PendingOrder& op1 = orders[0];
  EXPECT_EQ(op1.kind, "N");
  EXPECT_EQ(op1.cns, "OP-0001");
  EXPECT_EQ(op1.supplier_id, "800100200");
  EXPECT_EQ(op1.supplier, "Ferretería El Tornillo S.A.S.");
  EXPECT_EQ(op1.date, "2026-12-22");
  EXPECT_DOUBLE_EQ(op1.amount, 1900000);
  EXPECT_EQ(op1.bank, "01");
  EXPECT_EQ(op1.bank_name, "Banco Uno");
  const PendingOrder& global = orders[5];
  EXPECT_EQ(global.kind + ":" + global.cns, "G:GL-0001");
  EXPECT_DOUBLE_EQ(global.amount, 180000);
  EXPECT_EQ(global.bank_name, "Banco del Sur");
}

TEST_F(PendingOrdersTest, PostedOrdersAndOtherCompaniesAreLeftOut) {
  // Two orders are marked as posted and OP-0005 moves to another company, so EMP01 keeps three of
  // its six.
  db_.sql("UPDATE CIG SET CONTABILIZADO = 1 WHERE CNSCIG = 'OP-0002';"
          "UPDATE CIGT SET CONTABILIZADO = 1 WHERE CNSCIGT = 'GL-0001';"
          "UPDATE CIG SET COMPANIA = 'EMP02' WHERE CNSCIG = 'OP-0005'");
  EXPECT_EQ(listed("EMP01"), (std::vector<std::string>{"N:OP-0001", "N:OP-0003", "N:OP-0004"}));
  EXPECT_EQ(listed("EMP02"), (std::vector<std::string>{"N:OP-0005"}));
  EXPECT_TRUE(listed("EMP09").empty());
  // An empty company name means no company filter: the order moved to EMP02 is listed beside those
  // of EMP01.
  EXPECT_EQ(listed(""), (std::vector<std::string>{"N:OP-0001", "N:OP-0003", "N:OP-0004", "N:OP-0005"}));
}

TEST_F(PendingOrdersTest, FiltersByBankAndByDateInDateOrder) {
  // Dates outrank kind: OP-0001, now the latest, falls behind the global order. OP-0004 loses its
  // lines and with them its bank, so it is listed without a bank filter but under neither 01 nor
  // 02.
  db_.sql("UPDATE CIG SET FECHA = '2026-12-01' WHERE CNSCIG = 'OP-0003';"
          "UPDATE CIG SET FECHA = '2026-12-31' WHERE CNSCIG = 'OP-0001';"
          "DELETE FROM CIGD WHERE CNSCIG = 'OP-0004'");
  struct Case {
    PendingFilter filter;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, {"N:OP-0003", "N:OP-0002", "N:OP-0004", "N:OP-0005", "G:GL-0001", "N:OP-0001"}},
      {{"01", ""}, {"N:OP-0003", "N:OP-0001"}},
      {{"02", ""}, {"N:OP-0002", "N:OP-0005", "G:GL-0001"}},
      {{"", "2026-12-22"}, {"N:OP-0003", "N:OP-0002", "N:OP-0004", "N:OP-0005", "G:GL-0001"}},
      {{"01", "2026-12-30"}, {"N:OP-0003"}},
      {{"", "2026-11-30"}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(listed("EMP01", c.filter), c.expected)
        << "bank '" << c.filter.bank << "' until '" << c.filter.until << "'";
}

}  // namespace
