/*
 * Fills a database with bulk orders, builds the `pgw52` command lines that work on them, and
 * checks what a rerun leaves after an interrupted run. The constructor does the filling and writes
 * the selection file; args() only names that file, so its folder must outlast the runs. args()
 * builds on command(), and connect() opens a new connection at each call.
 */
#include "app/bulk_run.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/bulk_orders.hpp"

namespace pgw52::e2e {

BulkRun::BulkRun(std::string db, std::filesystem::path folder, int orders)
    : db_(std::move(db)), folder_(std::move(folder)) {
  test::fill_bulk_orders(*connect(), test::BulkSpec{.orders = orders, .suppliers = 20, .bank_accounts = 2});
  test::write_selection_file((folder_ / "ordenes.txt").string(), test::bulk_selection(1, orders));
}

std::vector<std::string> BulkRun::command(const std::string& name, const std::vector<std::string>& more) const {
  std::vector<std::string> a{name,        "--db",      db_,    "--user", "tesorero", "--application",
                             "TESORERIA", "--company", "EMP01"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

std::vector<std::string> BulkRun::args(const std::string& destination, const std::vector<std::string>& more,
                                       const std::string& tmpfile) const {
  std::vector<std::string> a =
      command("run", {"--mode", "post", "--destination", destination, "--print", "no", "--tmpfile",
                      tmpfile.empty() ? this->tmpfile() : tmpfile, "--orders", (folder_ / "ordenes.txt").string()});
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

std::unique_ptr<Connection> BulkRun::connect() const {
  std::string error;
  auto c = open_connection(db_, false, error);
  // Callers dereference the result at once, so a failed open throws here instead of handing back
  // null.
  if (!c) throw std::runtime_error("bulk run database: " + error);
  return c;
}

void expect_rerun_posted_the_rest_once(const Outcome& rerun, const BulkRun& orders, int count,
                                       const test::PostingState& before) {
  EXPECT_EQ(rerun.status, 0) << rerun.err;
  const test::PostingState after = test::expect_posting_invariants(*orders.connect());
  EXPECT_TRUE(after.not_posted.empty()) << after.not_posted.size() << " orders left unposted";
  EXPECT_EQ(after.posted.size(), std::size_t(count));
  // at() throws when an order posted before the rerun is no longer posted, which fails the test
  // too.
  for (const auto& [cns, voucher] : before.posted) EXPECT_EQ(after.posted.at(cns).voucher, voucher.voucher) << cns;
  // The line break closes the number: with 12 earlier postings, a line ending in `RRU: 120` must
  // not match.
  EXPECT_NE(rerun.closing().find("errores en el registro RRU: " + std::to_string(before.posted.size()) + "\n"),
            std::string::npos)
      << rerun.closing();
}

}  // namespace pgw52::e2e
