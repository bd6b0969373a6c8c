// `pgw52 pending`: the orders waiting to be paid as a table with totals, as
// JSON, and as a selection that a posting run takes with --orders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "register/register_company.hpp"
#include "support/files.hpp"

namespace pgw52::test {
namespace {

// Adds no posting of its own, unlike the fixtures of the other register commands, so the sample
// orders are still waiting when a test begins.
class PendingCommandTest : public RegisterCompany {};

TEST_F(PendingCommandTest, OrdersFormatFeedsAPostingRunThatLeavesNothingPending) {
  const e2e::Outcome listed = command("pending", {"--format", "orders", "--bank", "01"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "N:OP-0001\nN:OP-0003\n");
  const std::string selection = db_.dir().file("ordenes.txt");
  // The output is saved untouched: its kind:number lines must be readable by --orders without any
  // editing.
  e2e::write_text(selection, listed.out);
  const e2e::Outcome posted =
      run({"--mode", "post", "--destination", "MetaFile", "--tmpfile", base("p"), "--orders", selection});
  ASSERT_EQ(posted.status, 0) << posted.err;
  EXPECT_EQ(rows("SELECT CNS FROM CHQ ORDER BY CNS"), (Rows{{"OP-0001"}, {"OP-0003"}}));
  // The same filter now gives empty output, with no title or message that a later run could
  // mistake for an order.
  EXPECT_EQ(command("pending", {"--format", "orders", "--bank", "01"}).out, "");
}

TEST_F(PendingCommandTest, JsonIsOneArrayAndTheTableHasTotals) {
  const e2e::Outcome json = command("pending", {"--format", "json", "--until", "2026-12-22", "--company", "EMP01"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto list = nlohmann::ordered_json::parse(json.out);
  // The first order is dated 2026-12-22 itself, so --until includes the day it names.
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0], nlohmann::ordered_json::parse(R"({"kind": "N", "order": "OP-0001", "supplier_id": "800100200",
      "supplier": "Ferretería El Tornillo S.A.S.", "date": "2026-12-22", "amount": 1900000.0, "bank": "01",
      "bank_name": "Banco Uno"})"));
  const e2e::Outcome table = command("pending", {"--bank", "01"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(
      table.out.find("N:OP-0003  2026-12-22  700500600  Transportes Rápidos del Valle     90,000.00  01     Banco Uno"),
      std::string::npos)
      << table.out;
  // The total covers just the two orders listed for bank 01: 1,900,000 + 90,000 = 1,990,000.
  EXPECT_NE(table.out.find("Ordenes       2   Valor 1,990,000.00\n"), std::string::npos) << table.out;
  // There is no month 13; a date that cannot exist ends with status 2.
  EXPECT_EQ(command("pending", {"--until", "2026-13-01"}).status, 2);
}

}  // namespace
}  // namespace pgw52::test
