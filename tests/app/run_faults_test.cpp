// Faults of the platform under `pgw52 run`, as an operator meets them: the
// database server lost in the middle of a posting run, a disk that fills up
// under the page store or the output folder. The run stops after the order in
// flight with the real cause and exit status 3, delivers what it committed,
// its summary says so, and a rerun posts the rest exactly once.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "app/bulk_run.hpp"
#include "app/pgw52_process.hpp"
#include "app/sample_company.hpp"
#include "support/own_postgres_server.hpp"
#include "support/posting_invariants.hpp"
#include "support/read_only_folder.hpp"
#include "support/small_disk.hpp"
#include "support/temp_dir.hpp"
#include "support/test_database.hpp"

using nlohmann::json;

namespace pgw52::e2e {
namespace {

// Lines of standard error that hold `part`.
std::vector<std::string> lines_with(const std::string& err, const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(err))
    if (l.find(part) != std::string::npos) out.push_back(l);
  return out;
}

// The orders the cycle said it did not reach, -1 when it did not say.
int not_reached_said(const std::string& err) {
  std::smatch m;
  static const std::regex said("Generación detenida: .*; ([0-9]+) órdenes no procesadas");
  return std::regex_search(err, m, said) ? std::stoi(m[1]) : -1;
}

long count_of(Connection& c, const std::string& sql) {
  auto st = c.prepare(sql);
  if (!st || st->step() != Step::Row) throw std::runtime_error(c.last_error() + "\n" + sql);
  return long(st->column_int(0));
}

// The run error log lines that the closing line counted are in the log.
void expect_closing_counts_the_lines_of(const Outcome& o, const std::string& run_id, Connection& c) {
  EXPECT_NE(o.closing().find("corrida " + run_id + ","), std::string::npos) << o.closing();
  const long lines = count_of(c, "SELECT count(*) FROM RRU WHERE CORRIDA = '" + run_id + "'");
  EXPECT_NE(o.closing().find("errores en el registro RRU: " + std::to_string(lines) + "\n"), std::string::npos)
      << o.closing();
}

// What the summary and the database say of a run that stopped: every
// committed order posted, the rest left whole for a rerun.
void expect_stopped_run(const json& summary, Connection& c, int orders) {
  EXPECT_EQ(summary["exit"]["status"], 3);
  const json& t = summary["totals"];
  EXPECT_EQ(t["selected"], orders);
  EXPECT_EQ(int(t["printed"]) + int(t["not_printed"]) + int(t["failed"]) + int(t["not_reached"]), orders);
  EXPECT_GT(int(t["not_reached"]), 0) << "the run did not stop";
  const test::PostingState state = test::expect_posting_invariants(c);
  long committed = 0;
  for (const json& o : summary["orders"]) committed += !o["voucher"].is_null();
  EXPECT_EQ(long(state.posted.size()), committed);
}

void expect_rerun_posts_the_rest(const BulkRun& orders, int count, const std::vector<std::string>& args) {
  const Outcome rerun = run_pgw52(args);
  EXPECT_EQ(rerun.status, 0) << rerun.err;
  const test::PostingState after = test::expect_posting_invariants(*orders.connect());
  EXPECT_EQ(after.posted.size(), std::size_t(count));
}

TEST(Pgw52RunFaults, TheDatabaseServerLostMidRunStopsTheCycleAfterTheOrderInFlight) {
  test::OwnPostgresServer server;
  if (!server.started()) GTEST_SKIP() << "no PostgreSQL server of its own: " << server.why();
  constexpr int kOrders = 600;
  ASSERT_EQ(run_pgw52({"init", "--db", server.uri()}).status, 0);
  test::TempDir folder;
  const BulkRun orders(server.uri(), folder.path(), kOrders);
  const std::string summary_file = folder.file("resumen.json");

  Pgw52Process run(orders.args("MetaFile", {"--summary", summary_file}));
  ASSERT_TRUE(wait_for([&] { return first_page_written(orders.tmpfile()); }));
  ASSERT_TRUE(server.halt());
  const Outcome o = run.wait();
  ASSERT_TRUE(server.resume());

  EXPECT_EQ(o.status, 3) << o.err;
  // One order in flight, its line naming the real cause; no business story for the lost server.
  const auto in_flight = lines_with(o.err, "NO PROCESADA");
  ASSERT_EQ(in_flight.size(), 1u) << o.err;
  EXPECT_NE(in_flight[0].find("NO PROCESADA: CONEXION CON LA BASE DE DATOS PERDIDA ("), std::string::npos) << o.err;
  EXPECT_TRUE(lines_with(o.err, "NO ENCONTRAD").empty()) << o.err;
  EXPECT_TRUE(lines_with(o.err, "ARCHIVOS OCUPADOS").empty()) << o.err;
  const int left = not_reached_said(o.err);
  ASSERT_GE(left, 0) << o.err;

  const json summary = json::parse(file_text(summary_file));
  auto c = orders.connect();
  expect_stopped_run(summary, *c, kOrders);
  EXPECT_EQ(summary["totals"]["not_reached"], left);
  EXPECT_EQ(summary["totals"]["failed"], 1);
  const long posted = count_of(*c, "SELECT count(*) FROM CIG WHERE CONTABILIZADO = 1");
  EXPECT_EQ(posted + 1 + left, kOrders);
  EXPECT_EQ(summary["totals"]["printed"], posted);
  // Every committed order's check went out: two a page, all in the page list.
  EXPECT_EQ(lines_of(file_text(orders.tmpfile() + ".wkv")).size(), std::size_t((posted + 1) / 2 + 1));
  expect_closing_counts_the_lines_of(o, summary["run"]["id"], *c);

  expect_rerun_posts_the_rest(orders, kOrders, orders.args());
}

// The process id of the WAL receiver of the standby at `uri`, 0 when it has none.
pid_t wal_receiver_of(const std::string& uri) {
  std::string error;
  const auto c = open_connection(uri, false, error);
  if (!c) return 0;
  auto st = c->prepare("SELECT pid FROM pg_stat_wal_receiver");
  return st && st->step() == Step::Row ? pid_t(st->column_int(0)) : 0;
}

// A primary with a synchronous standby, the run given both as one URI: the
// primary lost at once in the middle of the run and the standby promoted, the
// run stops with the real cause and claims no commit the standby lacks; the
// same command posts the rest on the new primary once and refuses, one line
// each, the orders already posted.
TEST(Pgw52RunFaults, APrimaryLostToItsStandbyStopsTheRunAndTheRerunPostsTheRestOnTheStandby) {
  const char* suite_server = std::getenv("PGW52_TEST_POSTGRES");
  if (!suite_server || !*suite_server) GTEST_SKIP() << "PGW52_TEST_POSTGRES is not set: the tests run on SQLite";
  test::OwnPostgresServer primary;
  if (!primary.started()) GTEST_SKIP() << "no PostgreSQL server of its own: " << primary.why();
  test::OwnPostgresServer standby(test::OwnPostgresServer::StandbyOf{}, primary);
  ASSERT_TRUE(standby.started()) << standby.why();
  // postgresql://postgres@127.0.0.1:P1,127.0.0.1:P2/postgres?target_session_attrs=read-write
  const std::string host_of_standby = standby.uri().substr(standby.uri().find('@') + 1);
  const std::string pair = primary.uri().substr(0, primary.uri().rfind('/')) + "," +
                           host_of_standby.substr(0, host_of_standby.find('/')) + "/postgres" +
                           "?target_session_attrs=read-write";
  constexpr int kOrders = 400;
  ASSERT_EQ(run_pgw52({"init", "--db", pair}).status, 0);
  test::TempDir folder;
  const BulkRun orders(pair, folder.path(), kOrders);
  const std::string summary_file = folder.file("resumen.json");

  Pgw52Process run(orders.args("MetaFile", {"--summary", summary_file}));
  // About a fifth of the orders posted (two checks a page); then the standby
  // falls behind, as one across a slow network would: its WAL receiver
  // stopped, a commit the primary answered in the meantime would be lost with
  // it. Then the primary goes, and the standby loses what it had not written.
  ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(orders.tmpfile() + "040.wmf"); }));
  const pid_t receiver = wal_receiver_of(standby.uri());
  ASSERT_GT(receiver, 0);
  ASSERT_EQ(::kill(receiver, SIGSTOP), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto lost = std::chrono::steady_clock::now();
  ASSERT_TRUE(primary.crash());
  const Outcome o = run.wait();
  const auto stopped = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(receiver, SIGKILL), 0);
  ASSERT_TRUE(standby.promote()) << "the standby did not take over";

  EXPECT_EQ(o.status, 3) << o.err;
  const auto in_flight = lines_with(o.err, "NO PROCESADA");
  ASSERT_EQ(in_flight.size(), 1u) << o.err;
  EXPECT_NE(in_flight[0].find("NO PROCESADA: CONEXION CON LA BASE DE DATOS PERDIDA ("), std::string::npos) << o.err;
  const int left = not_reached_said(o.err);
  ASSERT_GT(left, 0) << o.err;
  const json summary = json::parse(file_text(summary_file));
  EXPECT_EQ(summary["exit"]["status"], 3);
  EXPECT_EQ(summary["totals"]["not_reached"], left);
  EXPECT_EQ(summary["totals"]["failed"], 1);

  // Every order the run says it committed is on the promoted standby with its
  // voucher; the standby may hold besides only the order in flight, whose
  // commit the primary may have passed on before its answer was lost.
  const test::PostingState before = test::expect_posting_invariants(*orders.connect());
  std::size_t committed = 0;
  for (const json& order : summary["orders"]) {
    if (order["voucher"].is_null()) continue;
    ++committed;
    const std::string cns = order["cns"];
    ASSERT_TRUE(before.posted.contains(cns)) << "order " << cns << " reported committed, not on the standby";
    EXPECT_EQ(before.posted.at(cns).voucher, order["voucher"]) << cns;
  }
  EXPECT_GE(before.posted.size(), committed);
  EXPECT_LE(before.posted.size(), committed + 1);
  EXPECT_GT(committed, 0u);

  const auto rerun_started = std::chrono::steady_clock::now();
  const Outcome rerun = run_pgw52(orders.args());
  const auto rerun_done = std::chrono::steady_clock::now();
  expect_rerun_posted_the_rest_once(rerun, orders, kOrders, before);

  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const auto ms = [](auto d) { return std::to_string(duration_cast<milliseconds>(d).count()); };
  RecordProperty("stop_ms", ms(stopped - lost));
  RecordProperty("rerun_ms", ms(rerun_done - rerun_started));
  std::printf("failover: %zu of %d orders committed; the run stopped %s ms after the primary was lost; the rerun "
              "took %s ms\n",
              committed, kOrders, ms(stopped - lost).c_str(), ms(rerun_done - rerun_started).c_str());
}

TEST(Pgw52RunFaults, ADiskThatFillsUpStopsPostingAtTheFirstPageItCannotTake) {
  struct Case {
    const char* name;
    const char* destination;
    const char* size;
    bool page_store;  // the disk holds the run's temporary folder, else the output folder
  } cases[] = {
      // The pages and their store for printing them at the end: the print file's.
      {"page store", "Disco", "96k", true},
      {"output folder", "Email", "384k", false},
  };
  constexpr int kOrders = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SmallDisk disk(c.size);
    if (!disk.mounted()) GTEST_SKIP() << "a small disk of its own needs root and tmpfs";
    test::TestDatabase db;
    const BulkRun orders(db.target(), db.dir().path(), kOrders);
    const std::string summary_file = db.dir().file("resumen.json");
    const std::string tmpfile = c.page_store ? orders.tmpfile() : (disk.path() / "cheques").string();
    std::map<std::string, std::string> env;
    if (c.page_store) env["TMPDIR"] = disk.path().string();
    std::vector<std::string> args = orders.args(c.destination, {"--summary", summary_file}, tmpfile);
    if (c.page_store) {
      *(std::find(args.begin(), args.end(), "--print") + 1) = "yes";
      args.insert(args.end(), {"--genprint", "PDF en disco"});
    }
    const Outcome o = run_pgw52(args, env);
    EXPECT_EQ(o.status, 3) << o.err;
    ASSERT_GE(not_reached_said(o.err), 0) << o.err;
    const json summary = json::parse(file_text(summary_file));
    expect_stopped_run(summary, *orders.connect(), kOrders);
    EXPECT_EQ(summary["totals"]["not_reached"], not_reached_said(o.err));
    EXPECT_FALSE(summary["exit"]["reason"].get<std::string>().empty());

    expect_rerun_posts_the_rest(orders, kOrders, orders.args("MetaFile", {}, db.dir().file("otra")));
  }
}

TEST(Pgw52RunFaults, ADatabaseFileDeletedOrItsLogRemovedUnderTheRunStopsItBeforeTheNextCommit) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    bool whole_file;  // the database file itself deleted (a second name keeps it), else its -wal removed
  } cases[] = {{"the database file deleted", true}, {"its write-ahead log removed", false}};
  constexpr int kOrders = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir folder;
    const std::string db = folder.file("tesoreria.db"), kept = folder.file("copia.db");
    ASSERT_EQ(run_pgw52({"init", "--db", db}).status, 0);
    const BulkRun orders(db, folder.path(), kOrders);
    const std::string summary_file = folder.file("resumen.json");
    if (c.whole_file) fs::create_hard_link(db, kept);

    Pgw52Process run(orders.args("MetaFile", {"--summary", summary_file}));
    ASSERT_TRUE(wait_for([&] { return first_page_written(orders.tmpfile()); }));
    run.send(SIGSTOP);
    ASSERT_TRUE(fs::remove(c.whole_file ? db : db + "-wal"));
    run.send(SIGCONT);
    const Outcome o = run.wait();

    EXPECT_EQ(o.status, 3) << o.err;
    const std::string cause =
        "EL ARCHIVO DE LA BASE DE DATOS FUE BORRADO O REEMPLAZADO (" + (c.whole_file ? db : db + "-wal") + ")";
    EXPECT_EQ(lines_with(o.err, "Generación detenida: " + cause + "; ").size(), 1u) << o.err;
    EXPECT_NE(o.closing().find("Corrida con fallas (" + cause + ")"), std::string::npos) << o.err;
    if (c.whole_file) fs::rename(kept, db);  // the file brought back, as a clerk would from the second name
    const json summary = json::parse(file_text(summary_file));
    auto connection = orders.connect();
    expect_stopped_run(summary, *connection, kOrders);
    EXPECT_EQ(summary["totals"]["failed"], 1);
    connection.reset();
    expect_rerun_posts_the_rest(orders, kOrders, orders.args("MetaFile", {}, folder.file("otra")));
  }
}

TEST(Pgw52RunFaults, AReadOnlyDatabaseStopsTheRunAtTheStartWithItsCause) {
  test::TempDir folder;
  const std::string db = folder.file("tesoreria.db");
  ASSERT_EQ(run_pgw52({"init", "--db", db}).status, 0);
  const BulkRun orders(db, folder.path(), 3);
  test::ReadOnlyFile read_only(db);
  if (!read_only.ready()) GTEST_SKIP() << read_only.why_not();
  const Outcome o = run_pgw52(orders.args());
  EXPECT_EQ(o.status, 3) << o.err;
  EXPECT_EQ(o.err.rfind("pgw52: no se puede escribir en la base de datos " + db + ": ", 0), 0u) << o.err;
  EXPECT_EQ(o.err.find("no es una base de datos"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace pgw52::e2e
