// Several check runs posting at the same time on the shared PostgreSQL server:
// every order posted exactly once, numbers unique and without gaps, vouchers
// balanced, every cheque in the register with its order and run and none of
// a rolled-back posting, and every order a run did not post explained in the
// run error log.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "orders/cycle_harness.hpp"
#include "support/bulk_orders.hpp"
#include "support/posting_invariants.hpp"
#include "support/register_invariants.hpp"
#include "support/test_database.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows query(const TestDatabase& db, const std::string& sql) {
  auto c = db.connect();
  auto st = c->prepare(sql);
  if (!st) throw std::runtime_error(c->last_error() + "\n" + sql);
  Rows rows;
  while (st->step() == Step::Row) {
    std::vector<std::string> r;
    for (int i = 0; i < st->column_count(); ++i) r.push_back(st->column_text(i));
    rows.push_back(std::move(r));
  }
  return rows;
}

// One `pgw52 run` process of the built program, its output kept in files.
class RunProcess {
 public:
  RunProcess(const std::vector<std::string>& args, const std::string& out_base)
      : out_(out_base + ".out"), err_(out_base + ".err") {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(PGW52_BINARY));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, PGW52_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Exit status of the run, -1 when it did not start or did not exit.
  int wait() {
    int status = 0;
    if (pid_ < 0 || ::waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  // Standard error, where the run says what it did and closes with its count of run error log lines.
  std::string said() const {
    std::ifstream in(err_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
};

// The count a run reports of its own lines in the run error log, -1 without one.
long reported_log_lines(const std::string& output) {
  std::smatch m;
  static const std::regex re("errores en el registro RRU: ([0-9]+)");
  return std::regex_search(output, m, re) ? std::stol(m[1]) : -1;
}

// The consecutive of the order a run error log line names, empty when none.
std::string order_named(const std::string& line) {
  std::smatch m;
  static const std::regex re("ORDEN (OP-[0-9]{6})\\b");
  return std::regex_search(line, m, re) ? m[1].str() : std::string();
}

// Clerk r (cajero0, cajero1, ...) posts selections[r], all runs at once; the
// count of run error log lines each run reported.
std::vector<long> post_at_once(const TestDatabase& db, const std::vector<std::vector<std::string>>& selections) {
  std::vector<std::unique_ptr<RunProcess>> runs;
  for (std::size_t r = 0; r < selections.size(); ++r) {
    const std::string base = db.dir().file("run" + std::to_string(r));
    write_selection_file(base + ".txt", selections[r]);
    runs.push_back(std::make_unique<RunProcess>(
        std::vector<std::string>{"run", "--db", db.target(), "--mode", "post", "--user", "cajero" + std::to_string(r),
                                 "--application", "TESORERIA", "--company", "EMP01", "--destination", "MetaFile",
                                 "--print", "no", "--tmpfile", base + "-cheques", "--orders", base + ".txt"},
        base));
  }
  std::vector<long> logged(selections.size());
  for (std::size_t r = 0; r < selections.size(); ++r) {
    SCOPED_TRACE("run " + std::to_string(r));
    EXPECT_EQ(runs[r]->wait(), 0) << runs[r]->said();
    logged[r] = reported_log_lines(runs[r]->said());
    EXPECT_GE(logged[r], 0) << runs[r]->said();
  }
  return logged;
}

// The rights of clerks cajero0 to cajero<n-1> to run the check run.
std::string clerk_rights(int n) {
  std::string rights;
  for (int r = 0; r < n; ++r)
    rights += "INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('cajero" + std::to_string(r) +
              "', 'TESORERIA', 'PGW52');";
  return rights;
}

class ConcurrentPostingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* pg = std::getenv("PGW52_TEST_POSTGRES");
    if (!pg || !*pg) GTEST_SKIP() << "several runs at once need the shared server: set PGW52_TEST_POSTGRES";
  }
};

// Eight posting runs over overlapping selections of the bulk orders, all at once.
void eight_runs_at_once(const TestDatabase& db, bool voucher_per_account) {
  constexpr int kOrders = 1000, kRuns = 8, kWindow = 375;
  const BulkSpec bulk{.orders = kOrders, .suppliers = 50, .bank_accounts = 3};
  fill_bulk_orders(*db.connect(), bulk);
  if (voucher_per_account) db.sql("INSERT INTO VSV (NOMBRE, VALOR) VALUES ('MCH:Cbte_Bco', '1')");

  // Run r takes kWindow orders from order r * 125 + 1 on, wrapping round; odd
  // runs walk their selection backwards, so that runs meet on the same orders.
  std::vector<std::vector<std::string>> selections(kRuns);
  std::map<std::string, std::set<int>> selected_by;
  for (int r = 0; r < kRuns; ++r) {
    for (int i = 0; i < kWindow; ++i) {
      const int n = (r * kOrders / kRuns + i) % kOrders + 1;
      selections[r].push_back("N:" + bulk_order_cns(n));
      selected_by[bulk_order_cns(n)].insert(r);
    }
    if (r % 2) std::reverse(selections[r].begin(), selections[r].end());
  }
  db.sql(clerk_rights(kRuns));
  ASSERT_EQ(selected_by.size(), std::size_t(kOrders));

  const std::vector<long> logged = post_at_once(db, selections);

  // Every order posted exactly once, by a run that selected it, as one balanced
  // voucher, numbers unique and without gaps per sequence and bank account.
  const PostingState state = expect_posting_invariants(*db.connect());
  EXPECT_TRUE(state.not_posted.empty()) << state.not_posted.size() << " orders not posted";
  EXPECT_EQ(state.posted.size(), std::size_t(kOrders));
  std::vector<int> posted_by_run(kRuns);
  for (const auto& [cns, runs_selecting] : selected_by) {
    SCOPED_TRACE(cns);
    auto it = state.posted.find(cns);
    ASSERT_NE(it, state.posted.end());
    EXPECT_EQ(it->second.movements, 4);
    const int run = std::stoi(it->second.user.substr(6));
    EXPECT_TRUE(runs_selecting.count(run)) << "posted by run " << run;
    ++posted_by_run[std::size_t(run)];
  }
  // One voucher sequence, or one per paying bank account.
  EXPECT_EQ(query(db, "SELECT count(*) FROM SECUENCIA"),
            (Rows{{std::to_string(voucher_per_account ? bulk.bank_accounts : 1)}}));

  // The register holds exactly the posted cheques, each with the run that
  // posted it, and each printed once: its page copy is on disk.
  EXPECT_EQ(register_faults(*db.connect()), std::vector<std::string>{});
  EXPECT_EQ(query(db, "SELECT count(*), count(DISTINCT CORRIDA) FROM CHQ"),
            (Rows{{std::to_string(kOrders), std::to_string(std::count_if(posted_by_run.begin(), posted_by_run.end(),
                                                                         [](int n) { return n > 0; }))}}));
  EXPECT_EQ(query(db, "SELECT count(*) FROM CHQ c JOIN MCH m ON m.MCPCNS = c.CNS AND m.TIPO = 'CR' "
                      "WHERE c.USUARIO <> m.USUARIO OR c.N_CBTE <> m.COMPROBANTE"),
            (Rows{{"0"}}));
  EXPECT_EQ(query(db, "SELECT SALIDA_CHEQUE, IMPRESIONES, SALIDA_AVISO, count(*) FROM CHQ "
                      "GROUP BY SALIDA_CHEQUE, IMPRESIONES, SALIDA_AVISO"),
            (Rows{{"impreso", "1", "", std::to_string(kOrders)}}));

  // Each time a run met an order it did not post, it wrote one line that names the order.
  std::map<std::string, int> refusals;
  const Rows log = query(db, "SELECT MENSAJE FROM RRU ORDER BY ID");
  for (const auto& r : log) {
    const std::string cns = order_named(r[0]);
    EXPECT_FALSE(cns.empty()) << r[0];
    ++refusals[cns];
  }
  for (const auto& [cns, runs_selecting] : selected_by) EXPECT_EQ(refusals[cns], int(runs_selecting.size()) - 1) << cns;
  long total_logged = 0;
  for (int r = 0; r < kRuns; ++r) {
    EXPECT_EQ(posted_by_run[r] + logged[r], kWindow) << "run " << r;
    total_logged += logged[r];
  }
  EXPECT_EQ(total_logged, long(log.size()));
}

TEST_F(ConcurrentPostingTest, EightRunsOverOverlappingSelectionsPostEveryOrderOnceWithoutGaps) {
  for (const bool voucher_per_account : {false, true}) {
    SCOPED_TRACE(voucher_per_account ? "a voucher sequence per bank account" : "one voucher sequence");
    TestDatabase db;
    eight_runs_at_once(db, voucher_per_account);
  }
}

// Two runs over the same order: the second meets the order while the first
// holds it, and either waits for the first to commit or gives up after its wait.
TEST_F(ConcurrentPostingTest, TwoRunsOverOneOrderPostItOnceAndTheOtherSaysWhy) {
  struct Case {
    int hold_ms;
    const char* refusal;  // start of the second run's only line
  } cases[] = {
      {300, "ERROR ORDEN OP-000001 YA CONTABILIZADA"},
      {1800, "ERROR ORDEN OP-000001 NO PROCESADA: ARCHIVOS OCUPADOS POR OTRO PROCESO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    TestDatabase fresh;
    fill_bulk_orders(*fresh.connect(), BulkSpec{.orders = 1, .bank_accounts = 1});
    CycleHarness first(fresh), second(fresh);
    std::promise<void> holding;
    bool held = false;
    // After posting, inside its transaction, the first run dwells on the voucher's accounts.
    first.db->fault = [&](Operation op, File f) {
      if (op == Operation::Fetch && f == File::CUE && !first.posted_dto.empty() && !held) {
        held = true;
        holding.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.hold_ms));
      }
      return false;
    };
    auto reached = holding.get_future();
    std::thread run_first([&] { first.run({"N:OP-000001"}, true); });
    const bool holds = reached.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (holds) second.run({"N:OP-000001"}, true);
    run_first.join();
    ASSERT_TRUE(holds) << "the first run never posted";

    EXPECT_EQ(first.printed.size(), 1u);
    EXPECT_TRUE(second.printed.empty());
    const auto log = first.error_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind(c.refusal, 0), 0u) << log[0];
    EXPECT_EQ(query(fresh, "SELECT count(*), count(DISTINCT COMPROBANTE), min(COMPROBANTE) FROM MCH"),
              (Rows{{"4", "1", "1"}}));
    EXPECT_EQ(query(fresh, "SELECT CONTABILIZADO, N_CBTE FROM CIG"), (Rows{{"1", "1"}}));
    EXPECT_EQ(query(fresh, "SELECT CHEQUE FROM BCT"), (Rows{{"1"}}));
    EXPECT_EQ(register_faults(*fresh.connect()), std::vector<std::string>{});
  }
}

// Another run holds the voucher sequence or the bank account's cheque number
// beyond the wait, after the order was already marked posted in this run's
// transaction: the order is refused whole, and a later run posts it with the
// numbers that were not used.
TEST_F(ConcurrentPostingTest, ANumberHeldByAnotherRunLeavesTheOrderWholeForALaterRun) {
  const char* holds[] = {
      "INSERT INTO SECUENCIA (NOMBRE, ULTIMO) VALUES ('EGRESO', 0)",
      "UPDATE BCT SET CHEQUE = CHEQUE",
  };
  for (const char* hold : holds) {
    SCOPED_TRACE(hold);
    TestDatabase fresh;
    fill_bulk_orders(*fresh.connect(), BulkSpec{.orders = 1, .bank_accounts = 1});
    {
      auto holder = fresh.connect();
      ASSERT_TRUE(holder->begin(1000));
      ASSERT_TRUE(holder->execute(hold)) << holder->last_error();
      CycleHarness h(fresh);
      h.run({"N:OP-000001"}, true);
      EXPECT_TRUE(h.printed.empty());
      const auto log = h.error_log();
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].rfind("ERROR ORDEN OP-000001 NO PROCESADA: ARCHIVOS OCUPADOS POR OTRO PROCESO (", 0), 0u)
          << log[0];
      EXPECT_EQ(log[0].find('\n'), std::string::npos) << log[0];
      ASSERT_TRUE(holder->rollback());
    }
    EXPECT_EQ(query(fresh, "SELECT CONTABILIZADO, N_CBTE FROM CIG"), (Rows{{"0", ""}}));
    EXPECT_EQ(query(fresh, "SELECT count(*) FROM MCH"), (Rows{{"0"}}));
    EXPECT_EQ(query(fresh, "SELECT count(*) FROM CIGD WHERE N_CHEQUE <> ''"), (Rows{{"0"}}));
    EXPECT_EQ(query(fresh, "SELECT count(*) FROM CHQ"), (Rows{{"0"}}));

    CycleHarness later(fresh);
    later.run({"N:OP-000001"}, true);
    ASSERT_EQ(later.printed.size(), 1u);
    EXPECT_EQ(later.printed[0].LOC.N_CBTE.str(), "1");
    EXPECT_EQ(later.printed[0].LOC.N_CHEQUE.str(), "1");
    EXPECT_EQ(register_faults(*fresh.connect()), std::vector<std::string>{});
  }
}

// Eight clerks posting at once on one database, each their own orders: the
// runs take turns at the file, and none waits out its wait on another's
// transaction, so every order posts and no run writes a line in the run error log.
TEST(SeveralClerks, EightRunsOnDisjointSelectionsPostEveryOrderWithoutABusyFile) {
  constexpr int kRuns = 8, kEach = 500;
  const BulkSpec bulk{.orders = kRuns * kEach, .suppliers = 50, .bank_accounts = 2};
  TestDatabase db;
  fill_bulk_orders(*db.connect(), bulk);
  db.sql(clerk_rights(kRuns));
  std::vector<std::vector<std::string>> selections;
  for (int r = 0; r < kRuns; ++r) selections.push_back(bulk_selection(r * kEach + 1, (r + 1) * kEach));

  const std::vector<long> logged = post_at_once(db, selections);
  EXPECT_EQ(logged, std::vector<long>(kRuns, 0));
  EXPECT_EQ(db.rows("SELECT MENSAJE FROM RRU ORDER BY ID LIMIT 3"), Rows{});
  const PostingState state = expect_posting_invariants(*db.connect());
  EXPECT_EQ(state.posted.size(), std::size_t(bulk.orders));
  EXPECT_TRUE(state.not_posted.empty()) << state.not_posted.size() << " orders not posted";
  EXPECT_EQ(register_faults(*db.connect()), std::vector<std::string>{});
}

// The generator's posted orders are exactly what a posting run leaves, on
// either database: a print-only run or benchmark over them sees real postings.
TEST(BulkOrders, PostedOrdersAreWhatAPostingRunLeaves) {
  const BulkSpec bulk{.orders = 30, .suppliers = 7, .bank_accounts = 2};
  TestDatabase run_posted, generated;
  fill_bulk_orders(*run_posted.connect(), bulk);
  BulkSpec posted = bulk;
  posted.posted = true;
  fill_bulk_orders(*generated.connect(), posted);

  CycleHarness h(run_posted);
  h.run(bulk_selection(1, bulk.orders), true);
  EXPECT_EQ(h.error_log(), std::vector<std::string>{});
  ASSERT_EQ(h.printed.size(), std::size_t(bulk.orders));

  const char* tables[] = {
      "SELECT MCPCNS, COMPROBANTE, DOCUMENTO, CUENTA, IDTERCERO, DETALLE, VALOR, TIPO, BANCO_G, SUCURSAL_G, CTA_BCO_G, "
      "N_CHEQUE, COMPANIA, ANO, MES, DIA, FECHACTABLE, USUARIO, PROGRAMA, TABLA, CNSTABLA, PORCENTAJE FROM MCH "
      "ORDER BY MCPCNS, TIPO, CUENTA",
      "SELECT CNSCIG, N_CBTE, CONTABILIZADO, VALOR FROM CIG ORDER BY CNSCIG",
      "SELECT CNSCIG, CNSFCT, N_CHEQUE FROM CIGD ORDER BY CNSCIG, CNSFCT",
      "SELECT BANCO, CHEQUE FROM BCT ORDER BY BANCO",
      "SELECT NOMBRE, ULTIMO FROM SECUENCIA",
      "SELECT BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, N_CBTE, TIPO, CNS, BENEFICIARIO, VALOR, FECHA, USUARIO, ESTADO, "
      "SALIDA_CHEQUE, SALIDA_AVISO, IMPRESIONES FROM CHQ ORDER BY BANCO, N_CHEQUE",
  };
  for (const char* sql : tables) EXPECT_EQ(query(generated, sql), query(run_posted, sql)) << sql;
  EXPECT_EQ(register_faults(*generated.connect()), std::vector<std::string>{});
  EXPECT_EQ(query(generated, "SELECT count(*) FROM MCH"), (Rows{{std::to_string(4 * bulk.orders)}}));
  // Settled and partly paid invoices both appear on the checks.
  EXPECT_EQ(h.printed[0].LOC.DESCRIPCION.str().rfind("CANCELA FACTURA", 0), 0u) << h.printed[0].LOC.DESCRIPCION.str();
  EXPECT_EQ(h.printed[2].LOC.DESCRIPCION.str().rfind("ABONO A FACTURA", 0), 0u) << h.printed[2].LOC.DESCRIPCION.str();
}

}  // namespace
