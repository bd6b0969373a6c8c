// `pgw52 pending`: the orders waiting to be paid as a table with totals, as
// JSON, and as a selection that a posting run takes with --orders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "register/register_company.hpp"
#include "support/files.hpp"

namespace pgw52::test {
namespace {

class PendingCommandTest : public RegisterCompany {};

TEST_F(PendingCommandTest, OrdersFormatFeedsAPostingRunThatLeavesNothingPending) {
  // The listing goes to the posting run byte for byte, so this one test ties the format that
  // pending writes to the one that --orders reads.
  const e2e::Outcome listed = command("pending", {"--format", "orders", "--bank", "01"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "N:OP-0001\nN:OP-0003\n");
  const std::string selection = db_.dir().file("ordenes.txt");
  e2e::write_text(selection, listed.out);
  const e2e::Outcome posted =
      run({"--mode", "post", "--destination", "MetaFile", "--tmpfile", base("p"), "--orders", selection});
  ASSERT_EQ(posted.status, 0) << posted.err;
  // Reading the whole CHQ table shows that the run posted both selected orders and no others. The
  // listing is then empty text, without a heading or a blank line.
  EXPECT_EQ(rows("SELECT CNS FROM CHQ ORDER BY CNS"), (Rows{{"OP-0001"}, {"OP-0003"}}));
  EXPECT_EQ(command("pending", {"--format", "orders", "--bank", "01"}).out, "");
}

TEST_F(PendingCommandTest, JsonIsOneArrayAndTheTableHasTotals) {
  const e2e::Outcome json = command("pending", {"--format", "json", "--until", "2026-12-22", "--company", "EMP01"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto list = nlohmann::ordered_json::parse(json.out);
  ASSERT_EQ(list.size(), 6u);
  // ordered_json keeps its keys in sequence and compares them that way, so this pins the order of
  // the keys as well as their values. An order without a voided cheque still carries the
  // void_cheque key, as null.
  EXPECT_EQ(list[0], nlohmann::ordered_json::parse(R"({"kind": "N", "order": "OP-0001", "supplier_id": "800100200",
      "supplier": "Ferretería El Tornillo S.A.S.", "date": "2026-12-22", "amount": 1900000.0, "bank": "01",
      "bank_name": "Banco Uno", "void_cheque": null})"));
  const e2e::Outcome table = command("pending", {"--bank", "01"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(
      table.out.find("N:OP-0003  2026-12-22  700500600  Transportes Rápidos del Valle     90,000.00  01     Banco Uno"),
      std::string::npos)
      << table.out;
  // The total covers just the bank asked for: 1,900,000.00 of OP-0001 plus 90,000.00 of OP-0003.
  EXPECT_NE(table.out.find("Órdenes       2   Valor 1,990,000.00\n"), std::string::npos) << table.out;
  // Month 13 has the shape of a date but is not one, and must end in status 2 rather than an empty
  // listing.
  EXPECT_EQ(command("pending", {"--until", "2026-13-01"}).status, 2);
}

// A posted order whose cheque was voided and not yet settled waits again,
// marked, until a reissue or a cancel settles it; a run cannot, so it is no
// selection.
TEST_F(PendingCommandTest, AnOrderWhoseOnlyChequeIsVoidIsListedMarkedButIsNoSelection) {
  post({"N:OP-0001", "G:GL-0001"});  // cheques 1001 and 5001
  const std::vector<std::string> who{"--user",    "tesorero", "--application", "TESORERIA",
                                     "--company", "EMP01",    "--reason",      "extraviado"};
  // Both inserts go to the front, so the later one ends up first: cheque, action, --db and its
  // target, then the options in who, then the caller's own. Swapping them would put --user before
  // the subcommand.
  auto cheque = [&](const std::string& action, std::vector<std::string> args) {
    args.insert(args.begin(), who.begin(), who.end());
    args.insert(args.begin(), {"cheque", action, "--db", db_.target()});
    return e2e::run_pgw52(args);
  };
  ASSERT_EQ(cheque("void", {"--bank", "01", "--branch", "CENTRO", "--account", "110-22", "--number", "1001"}).status,
            0);
  ASSERT_EQ(cheque("void", {"--bank", "02", "--branch", "NORTE", "--account", "220-33", "--number", "5001"}).status, 0);
  // Every call runs pending again, so the same lambda shows the state before and after the cheques
  // are settled. It keeps orders whose void_cheque is not null, as "N:OP-0001 1001".
  const auto void_cheques = [&] {
    std::vector<std::string> found;
    for (const auto& o : nlohmann::ordered_json::parse(command("pending", {"--format", "json"}).out))
      if (!o["void_cheque"].is_null())
        found.push_back(o["kind"].get<std::string>() + ":" + o["order"].get<std::string>() + " " +
                        std::to_string(o["void_cheque"].get<long long>()));
    return found;
  };
  // Comparing vectors also fixes the sequence of the listing, here the N order before the G order.
  EXPECT_EQ(void_cheques(), (std::vector<std::string>{"N:OP-0001 1001", "G:GL-0001 5001"}));
  const e2e::Outcome table = command("pending", {});
  EXPECT_NE(table.out.find("cheque 1001 anulado sin resolver"), std::string::npos) << table.out;
  // No bank is given, so other waiting orders may appear here; the checks therefore search for the
  // two names instead of comparing the whole text.
  const std::string selection = command("pending", {"--format", "orders"}).out;
  EXPECT_EQ(selection.find("OP-0001"), std::string::npos) << selection;
  EXPECT_EQ(selection.find("GL-0001"), std::string::npos) << selection;

  // Settled either way, the order no longer waits.
  ASSERT_EQ(cheque("void", {"--bank", "01", "--branch", "CENTRO", "--account", "110-22", "--number", "1001",
                            "--reissue", "--destination", "MetaFile", "--tmpfile", base("re")})
                .status,
            0);
  ASSERT_EQ(cheque("cancel", {"--bank", "02", "--branch", "NORTE", "--account", "220-33", "--number", "5001"}).status,
            0);
  // One order was settled by a reissue and the other by a cancel, and neither may keep its mark.
  // Only the cancelled one is then looked for in the selection.
  EXPECT_EQ(void_cheques(), std::vector<std::string>{});
  // The cancelled global order is free again: a plain order waiting to be posted.
  EXPECT_NE(command("pending", {"--format", "orders"}).out.find("G:GL-0001"), std::string::npos);
}

}  // namespace
}  // namespace pgw52::test
