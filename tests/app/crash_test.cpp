// A posting run killed outright (SIGKILL) at random moments: every time the
// database holds whole orders only, with numbers unique and without gaps, and
// a rerun over the same selection posts the rest exactly once.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/bulk_run.hpp"
#include "app/pgw52_process.hpp"
#include "support/posting_invariants.hpp"
#include "support/test_database.hpp"

namespace pgw52::e2e {
namespace {

using namespace std::chrono;
using test::TestDatabase;

constexpr int kOrders = 300;
constexpr int kKills = 12;

// A fresh database of bulk orders and posting runs over all of them.
struct CrashCompany {
  TestDatabase db;
  BulkRun orders{db.target(), db.dir().path(), kOrders};
  std::vector<std::string> args() const { return orders.args(); }
};

TEST(Pgw52Crash, KilledAtRandomMomentsLeavesWholeOrdersAndARerunPostsTheRestOnce) {
  // How long a whole run takes, so that the kills fall inside one.
  milliseconds whole{0};
  {
    CrashCompany probe;
    const auto start = steady_clock::now();
    const Outcome o = run_pgw52(probe.args());
    whole = duration_cast<milliseconds>(steady_clock::now() - start);
    ASSERT_EQ(o.status, 0) << o.err;
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", a whole run " + std::to_string(whole.count()) + " ms");
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, whole.count());

  for (int kill = 1; kill <= kKills; ++kill) {
    const milliseconds at{moment(random)};
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(at.count()) + " ms");
    CrashCompany company;
    {
      Pgw52Process run(company.args());
      std::this_thread::sleep_for(at);
      run.send(SIGKILL);
      run.wait();
    }
    const test::PostingState killed = test::expect_posting_invariants(*company.orders.connect());

    const Outcome rerun = run_pgw52(company.args());
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    const test::PostingState after = test::expect_posting_invariants(*company.orders.connect());
    EXPECT_TRUE(after.not_posted.empty()) << after.not_posted.size() << " orders left unposted";
    EXPECT_EQ(after.posted.size(), std::size_t(kOrders));
    // What the killed run posted stays as it was; the rerun refused it once per order.
    for (const auto& [cns, voucher] : killed.posted) EXPECT_EQ(after.posted.at(cns).voucher, voucher.voucher) << cns;
    EXPECT_NE(rerun.closing().find("errores en el registro RRU: " + std::to_string(killed.posted.size()) + "\n"),
              std::string::npos)
        << rerun.closing();
  }
}

}  // namespace
}  // namespace pgw52::e2e
