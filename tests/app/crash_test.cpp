// A posting run killed outright (SIGKILL) at random moments: every time the
// database holds whole orders only, with numbers unique and without gaps, and
// a rerun over the same selection posts the rest exactly once; before it,
// `pgw52 reprint --pending` prints exactly the checks the kill left unprinted,
// each once.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <random>
#include <set>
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

// "BANK BRANCH ACCOUNT NUMBER" of each issued cheque with `condition`.
std::set<std::string> cheques(Connection& c, const std::string& condition) {
  auto st = c.prepare("SELECT BANCO, SUCURSAL, CTA_BCO, N_CHEQUE FROM CHQ WHERE ESTADO = 'emitido' AND " + condition);
  std::set<std::string> out;
  while (st && st->step() == Step::Row)
    out.insert(st->column_text(0) + " " + st->column_text(1) + " " + st->column_text(2) + " " + st->column_text(3));
  return out;
}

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
    Outcome o;
    whole = timed_run(probe.args(), o);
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
    kill_after(company.args(), at);
    const test::PostingState killed = test::expect_posting_invariants(*company.orders.connect());

    const std::set<std::string> unprinted = cheques(*company.orders.connect(), "SALIDA_CHEQUE = 'pendiente'");
    const Outcome reprint =
        run_pgw52(company.orders.command("reprint", {"--pending", "--destination", "MetaFile", "--tmpfile",
                                                     (company.orders.folder() / "reimpresion").string()}));
    EXPECT_EQ(reprint.status, 0) << reprint.err;
    {
      const auto c = company.orders.connect();
      EXPECT_EQ(cheques(*c, "SALIDA_CHEQUE <> 'impreso'"), std::set<std::string>{});
      // Each cheque printed once: by the killed run, or else by the reprint.
      EXPECT_EQ(cheques(*c, "(SELECT COUNT(*) FROM CHQIMP P WHERE P.BANCO = CHQ.BANCO AND P.SUCURSAL = CHQ.SUCURSAL"
                            " AND P.CTA_BCO = CHQ.CTA_BCO AND P.N_CHEQUE = CHQ.N_CHEQUE) <> 1"),
                std::set<std::string>{});
      EXPECT_EQ(cheques(*c, "CORRIDA <> '' AND N_CHEQUE IN (SELECT N_CHEQUE FROM CHQIMP P WHERE P.CORRIDA <> "
                            "CHQ.CORRIDA AND P.BANCO = CHQ.BANCO AND P.SUCURSAL = CHQ.SUCURSAL AND P.CTA_BCO = "
                            "CHQ.CTA_BCO)"),
                unprinted);
    }

    // What the killed run posted stays as it was; the rerun refused it once per order.
    expect_rerun_posted_the_rest_once(run_pgw52(company.args()), company.orders, kOrders, killed);
  }
}

}  // namespace
}  // namespace pgw52::e2e
