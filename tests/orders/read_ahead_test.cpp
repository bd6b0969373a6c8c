// The order cycle's read-ahead: what is read in bulk before the orders'
// transactions never decides money once the database holds something else,
// a bulk read that fails costs nothing but its speed, a posting's writes sent
// with its commit fail it as when each was sent alone, and on a server an
// order takes only a few round trips.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "orders/cycle_harness.hpp"
#include "support/bulk_orders.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

// Three orders, each paid from its own bank account (B1..B3), none posted.
void fill(const TestDatabase& db, bool posted = false) {
  fill_bulk_orders(*db.connect(), BulkSpec{.orders = 3, .suppliers = 3, .bank_accounts = 3, .posted = posted});
}

// Another run, or a clerk at another desk, changes the database once the
// cycle has read its batch ahead: when the first order's transaction begins.
void change_after_read_ahead(CycleHarness& h, const std::string& statements) {
  auto done = std::make_shared<bool>(false);
  h.db->fault = [&h, statements, done](Operation op, File) {
    if (op == Operation::Begin && !*done) {
      *done = true;
      h.database.sql(statements);
    }
    return false;
  };
}

TEST(ReadAhead, AnOrderChangedAfterItsBatchWasReadIsWorkedAsTheDatabaseHoldsIt) {
  struct Case {
    const char* name;
    const char* change;
    std::vector<std::string> lines;  // the run error log
    std::string credited_account;    // bank account that pays OP-000002, "" when it is not posted
  };
  const Case cases[] = {
      {"posted by another run",
       "UPDATE CIG SET CONTABILIZADO = 1 WHERE CNSCIG = 'OP-000002'",
       {"ERROR ORDEN OP-000002 YA CONTABILIZADA"},
       ""},
      {"its amount and lines changed",
       "UPDATE CIG SET VALOR = VALOR + 30 WHERE CNSCIG = 'OP-000002';"
       "UPDATE CIGD SET VALOR = VALOR + 10 WHERE CNSCIG = 'OP-000002'",
       {},
       "100-2"},
      {"its lines moved to another paying account",
       "UPDATE CIGD SET BANCO = 'B3', CTA_BCO = '100-3' WHERE CNSCIG = 'OP-000002'",
       {},
       "100-3"},
      {"a line's amount changed",
       "UPDATE CIGD SET VALOR = VALOR + 10 WHERE CNSCIG = 'OP-000002' AND CNSFCT LIKE '%-1'",
       {"ERROR VALOR DE LA ORDEN OP-000002 DIFIERE DE LA SUMA DE SU DETALLE"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db;
    fill(db);
    CycleHarness h(db);
    change_after_read_ahead(h, c.change);
    h.run(bulk_selection(1, 3), true);
    EXPECT_EQ(h.error_log(), c.lines);
    const std::string cheque_account =
        db.value("SELECT CTA_BCO FROM CHQ WHERE CNS = 'OP-000002'");  // "<none>" without a cheque
    if (c.credited_account.empty()) {
      EXPECT_EQ(cheque_account, "<none>");
      EXPECT_EQ(h.printed.size(), 2u);
      continue;
    }
    ASSERT_EQ(h.printed.size(), 3u);
    EXPECT_EQ(cheque_account, c.credited_account);
    // The check carries the order's amount as it is now, and its voucher balances at it.
    const double amount = std::stod(db.value("SELECT VALOR FROM CIG WHERE CNSCIG = 'OP-000002'"));
    EXPECT_DOUBLE_EQ(h.printed[1].LOC.NETO, amount);
    EXPECT_DOUBLE_EQ(std::stod(db.value("SELECT SUM(VALOR) FROM MCH WHERE MCPCNS = 'OP-000002' AND TIPO = 'CR'")),
                     amount);
    EXPECT_EQ(
        db.value("SELECT COUNT(*) FROM MCH WHERE MCPCNS = 'OP-000002' AND CTA_BCO_G = '" + c.credited_account + "'"),
        "4");
  }
}

TEST(ReadAhead, AReissueAfterTheBatchWasReadPrintsTheNewCheque) {
  TestDatabase db;
  fill(db, true);
  CycleHarness h(db);
  // The cheque of OP-000002 is void and replaced by number 77 after the batch was read.
  change_after_read_ahead(h, "UPDATE CHQ SET ESTADO = 'anulado' WHERE CNS = 'OP-000002';"
                             "INSERT INTO CHQ (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, N_CBTE, TIPO, CNS, ESTADO) "
                             "SELECT BANCO, SUCURSAL, CTA_BCO, 77, N_CBTE, TIPO, CNS, ESTADO FROM CHQ "
                             "WHERE CNS = 'OP-000002';"
                             "UPDATE CHQ SET ESTADO = 'emitido' WHERE CNS = 'OP-000002' AND N_CHEQUE = 77;"
                             "UPDATE CIGD SET N_CHEQUE = '77' WHERE CNSCIG = 'OP-000002'");
  h.run(bulk_selection(1, 3), false);
  EXPECT_EQ(h.error_log(), std::vector<std::string>{});
  ASSERT_EQ(h.printed.size(), 3u);
  EXPECT_EQ(h.printed[1].LOC.N_CHEQUE.str(), "77");
}

// A bulk read that fails leaves each order to its own fetches: the run is
// the same, and a fetch that fails then ends the order as it always did.
TEST(ReadAhead, AFailedBulkReadLeavesEachOrderToItsOwnFetches) {
  struct Case {
    const char* name;
    bool supplier_fetch_fails;
    std::size_t printed;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"every bulk read fails", false, 3, {}},
      {"and so does the fetch of a supplier", true, 2, {"TERCERO 800000002 NO ENCONTRADO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db;
    fill(db);
    CycleHarness h(db);
    h.db->fault = [&h, &c](Operation op, File f) {
      return op == Operation::ReadAhead || (c.supplier_fetch_fails && op == Operation::Fetch && f == File::PRO &&
                                            h.db->PRO.IDTERCERO.str() == "800000002");
    };
    h.run(bulk_selection(1, 3), true);
    EXPECT_EQ(h.printed.size(), c.printed);
    EXPECT_EQ(h.error_log(), c.lines);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM CIG WHERE CONTABILIZADO = 1"), std::to_string(c.printed));
  }
}

// A posting order is read out of its transaction, which begins at its
// claim. One whose batch could not be read ahead was read from the database:
// when another clerk moves its lines before the claim, it is worked again
// inside its transaction and posted once, from the account that pays it now.
TEST(ReadAhead, AnOrderReadWithoutItsBatchAndChangedBeforeItsClaimIsPostedOnceAsItIsNow) {
  TestDatabase db;
  fill(db);
  CycleHarness h(db);
  auto moved = std::make_shared<bool>(false);
  h.db->fault = [&h, moved](Operation op, File) {
    if (op == Operation::ReadAhead) return true;
    if (op == Operation::Begin && !*moved) {
      *moved = true;
      h.database.sql("UPDATE CIGD SET BANCO = 'B3', CTA_BCO = '100-3' WHERE CNSCIG = 'OP-000001'");
    }
    return false;
  };
  h.run(bulk_selection(1, 3), true);
  EXPECT_TRUE(*moved);
  EXPECT_EQ(h.error_log(), std::vector<std::string>{});
  ASSERT_EQ(h.printed.size(), 3u);
  EXPECT_EQ(db.value("SELECT COUNT(*) || '|' || MIN(CTA_BCO) FROM CHQ WHERE CNS = 'OP-000001'"), "1|100-3");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM MCH WHERE MCPCNS = 'OP-000001' AND CTA_BCO_G = '100-3'"), "4");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM MCH WHERE MCPCNS = 'OP-000001'"), "4");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM CIG WHERE CONTABILIZADO = 1"), "3");
}

// The database refuses one of a posting's writes, which went out with the
// commit: the order is rolled back whole, its numbers go to the next order,
// and the line names the write.
TEST(PostingWrites, ARefusedWriteSentWithTheCommitFailsItsOrderWithItsOwnLine) {
  struct Case {
    const char* name;
    const char* sqlite;
    const char* postgres;
    const char* line;  // how the run error log line begins
  };
  const Case cases[] = {
      {"the voucher's credit",
       "CREATE TRIGGER refused BEFORE INSERT ON MCH WHEN NEW.TIPO = 'CR' AND NEW.MCPCNS = 'OP-000002' "
       "BEGIN SELECT RAISE(ABORT, 'credito rechazado'); END",
       "ALTER TABLE MCH ADD CONSTRAINT refused CHECK (TIPO <> 'CR' OR MCPCNS <> 'OP-000002')",
       "ERROR AL CONTABILIZAR ORDEN OP-000002: MOVIMIENTO "},
      {"the cheque number on the detail lines",
       "CREATE TRIGGER refused BEFORE UPDATE OF N_CHEQUE ON CIGD WHEN NEW.CNSCIG = 'OP-000002' "
       "BEGIN SELECT RAISE(ABORT, 'cheque rechazado'); END",
       "ALTER TABLE CIGD ADD CONSTRAINT refused CHECK (CNSCIG <> 'OP-000002' OR N_CHEQUE = '')",
       "ERROR AL CONTABILIZAR: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db;
    fill(db);
    db.sql(db.postgres() ? c.postgres : c.sqlite);
    CycleHarness h(db);
    h.run(bulk_selection(1, 3), true);
    const std::vector<std::string> lines = h.error_log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(c.line)) << lines[0];
    EXPECT_GT(lines[0].size(), std::string_view(c.line).size()) << "the database's own words follow";
    EXPECT_EQ(h.printed.size(), 2u);
    EXPECT_EQ(db.value("SELECT CONTABILIZADO FROM CIG WHERE CNSCIG = 'OP-000002'"), "0");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM MCH WHERE MCPCNS = 'OP-000002'"), "0");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM CHQ WHERE CNS = 'OP-000002'"), "0");
    // Two orders numbered: the refused one's numbers were given back.
    EXPECT_EQ(db.value("SELECT SUM(ULTIMO) FROM SECUENCIA"), "2");
    EXPECT_EQ(db.value("SELECT SUM(CHEQUE) FROM BCT"), "2");
  }
}

// The relay of the benchmark between the cycle and the server, counting round trips.
class Relay {
 public:
  explicit Relay(const TempDir& dir, const std::string& server_port)
      : count_(dir.file("count")), port_file_(dir.file("port")) {
    const std::string relay = PGW52_LATENCY_RELAY;
    std::vector<std::string> args{relay,     "--to", server_port,   "--delay-us", "0",
                                  "--count", count_, "--port-file", port_file_};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, relay.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; i < 200 && port().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Relay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string port() const {
    std::ifstream in(port_file_);
    std::string p;
    in >> p;
    return p;
  }
  // Round trips of the connections closed so far.
  long round_trips() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // written once a connection has closed
    std::ifstream in(count_);
    long n = -1;
    in >> n;
    return n;
  }

 private:
  std::string count_, port_file_;
  pid_t pid_ = -1;
};

// Round trips of a cycle over `orders` bulk orders, through a relay.
long cycle_round_trips(int orders, bool posting) {
  TestDatabase db;
  fill_bulk_orders(*db.connect(), BulkSpec{.orders = orders, .posted = !posting});
  std::smatch m;
  const std::string& target = db.target();
  if (!std::regex_search(target, m, std::regex(":([0-9]+)/"))) return -1;
  Relay relay(db.dir(), m[1]);
  if (relay.port().empty()) return -1;
  std::string error;
  CycleHarness h(db);
  auto connection =
      open_connection(std::regex_replace(target, std::regex(":[0-9]+/"), ":" + relay.port() + "/"), false, error);
  if (!connection) return -1;
  h.db = std::make_unique<DataModule>(std::move(connection));
  h.db->GLO.CIAUSR = "EMP01";
  h.db->KVT.USUARIO = "tesorero";
  h.run(bulk_selection(1, orders), posting);
  EXPECT_EQ(h.error_log(), std::vector<std::string>{});
  EXPECT_EQ(h.printed.size(), std::size_t(orders));
  h.db.reset();
  return relay.round_trips();
}

TEST(ReadAhead, AnOrderTakesAFewRoundTripsOnTheServer) {
  if (!TestDatabase().postgres()) GTEST_SKIP() << "round trips are a server's: set PGW52_TEST_POSTGRES";
  struct Case {
    bool posting;
    double most;  // round trips an order
  };
  for (const Case c : {Case{false, 4}, Case{true, 8}}) {
    SCOPED_TRACE(c.posting ? "posting" : "print-only");
    // Over the orders between a short cycle and a longer one, so that what
    // every cycle does once (settings, statements prepared) is left out.
    const long few = cycle_round_trips(20, c.posting), many = cycle_round_trips(100, c.posting);
    ASSERT_GT(few, 0);
    ASSERT_GT(many, few);
    EXPECT_LE(double(many - few) / 80, c.most);
  }
}

}  // namespace
