// `pgw52 cheque void --reissue` of a cheque while `pgw52 reprint --pending`
// prints it: the void and the print meet on the cheque's register row, so
// either the void comes first and the old check never reaches paper, or the
// print comes first and is recorded before the void. Every check on a page
// copy of the reprint is a print the register records, and no other.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "app/pgw52_process.hpp"
#include "support/bulk_orders.hpp"
#include "support/register_invariants.hpp"
#include "support/test_database.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace pgw52::e2e {
namespace {

using namespace std::chrono;

constexpr int kOrders = 1500;
constexpr int kRounds = 20;

using Cheque = std::tuple<std::string, std::string, std::string, std::string>;  // bank, branch, account, number

std::unique_ptr<Connection> connect(const test::TestDatabase& db) {
  std::string error;
  auto c = open_connection(db.target(), false, error);
  if (!c) throw std::runtime_error(error);
  return c;
}

std::vector<std::vector<std::string>> rows(Connection& c, const std::string& sql) {
  auto st = c.prepare(sql);
  if (!st) throw std::runtime_error(c.last_error());
  std::vector<std::vector<std::string>> out;
  while (st->step() == Step::Row) {
    out.emplace_back();
    for (int i = 0; i < st->column_count(); ++i) out.back().push_back(st->column_text(i));
  }
  return out;
}

std::vector<std::string> common(const test::TestDatabase& db) {
  return {"--db", db.target(), "--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01"};
}

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The checks the reprint put on its page copies, by its summary.
std::set<Cheque> on_paper(const fs::path& summary, std::string& run) {
  std::ifstream in(summary);
  std::stringstream text;
  text << in.rdbuf();
  const json s = json::parse(text.str());
  run = s.at("run").at("id").get<std::string>();
  std::set<Cheque> out;
  for (const json& o : s.at("orders"))
    if (o.at("page").is_string() && o.at("cheque").is_string())
      out.insert({o.at("bank").get<std::string>(), o.at("branch").get<std::string>(),
                  o.at("account").get<std::string>(), o.at("cheque").get<std::string>()});
  return out;
}

TEST(Pgw52VoidRace, AVoidDuringAReprintNeverLeavesACheckOnPaperTheRegisterDoesNotRecord) {
  test::TestDatabase db;
  test::fill_bulk_orders(*connect(db),
                         test::BulkSpec{.orders = kOrders, .suppliers = 20, .bank_accounts = 2, .posted = true});
  ASSERT_TRUE(connect(db)->execute(
      "INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('tesorero', 'TESORERIA', 'PGW52ANULA')"));
  const fs::path folder = db.dir().path();
  const auto reprint_args = [&](int round) {
    return with(with({"reprint"}, common(db)), {"--pending", "--destination", "MetaFile", "--print", "no", "--tmpfile",
                                                (folder / ("ronda" + std::to_string(round))).string(), "--summary",
                                                (folder / ("ronda" + std::to_string(round) + ".json")).string()});
  };

  // A whole reprint without a void, so that the voids can be aimed at the
  // moment the reprint reaches their order.
  milliseconds whole{0};
  {
    const auto start = steady_clock::now();
    const Outcome o = run_pgw52(reprint_args(0));
    whole = duration_cast<milliseconds>(steady_clock::now() - start);
    ASSERT_EQ(o.status, 0) << o.err;
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", a whole reprint " + std::to_string(whole.count()) + " ms");
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> order(1, kOrders);
  // A void takes a while to start: it is sent off up to half a reprint early.
  std::uniform_int_distribution<long> jitter(-whole.count() / 2, whole.count() / 10);
  int printed_before_void = 0, refused = 0;
  std::set<std::string> unreplaced;  // orders whose cheque was voided without a replacement

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto c = connect(db);
    ASSERT_TRUE(c->execute("UPDATE CHQ SET SALIDA_CHEQUE = 'pendiente' WHERE ESTADO = 'emitido'")) << c->last_error();
    int victim = order(random);
    while (unreplaced.contains(test::bulk_order_cns(victim))) victim = order(random);
    const auto cheque =
        rows(*c, "SELECT BANCO, SUCURSAL, CTA_BCO, N_CHEQUE FROM CHQ WHERE ESTADO = 'emitido' AND CNS = '" +
                     test::bulk_order_cns(victim) + "'");
    ASSERT_EQ(cheque.size(), 1u);
    const Cheque voided{cheque[0][0], cheque[0][1], cheque[0][2], cheque[0][3]};
    const milliseconds at{std::max(0L, whole.count() * victim / kOrders + jitter(random))};

    Pgw52Process reprint(reprint_args(round));
    std::this_thread::sleep_for(at);
    // Every other void leaves the order without a cheque; the others issue its replacement.
    std::vector<std::string> void_args{"--reason",   "extraviado", "--bank",     cheque[0][0], "--branch",
                                       cheque[0][1], "--account",  cheque[0][2], "--number",   cheque[0][3]};
    if (round % 2 == 0)
      void_args.insert(void_args.end(), {"--reissue", "--destination", "MetaFile", "--print", "no", "--tmpfile",
                                         (folder / ("reemplazo" + std::to_string(round))).string()});
    else
      unreplaced.insert(test::bulk_order_cns(victim));
    const Outcome v = run_pgw52(with(with({"cheque", "void"}, common(db)), void_args));
    const Outcome r = reprint.wait(seconds(120));
    EXPECT_EQ(v.status, 0) << v.err;
    ASSERT_NE(r.status, 3) << r.err;

    std::string run;
    const std::set<Cheque> paper = on_paper(folder / ("ronda" + std::to_string(round) + ".json"), run);
    std::set<Cheque> recorded;
    for (const auto& p :
         rows(*c, "SELECT BANCO, SUCURSAL, CTA_BCO, N_CHEQUE FROM CHQIMP WHERE CORRIDA = '" + run + "'"))
      recorded.insert({p[0], p[1], p[2], p[3]});
    EXPECT_EQ(paper, recorded);
    if (paper.contains(voided)) {
      ++printed_before_void;
      // The print is recorded as coming before the void.
      const auto when = rows(*c, "SELECT P.MOMENTO, C.MOMENTO_ANULA FROM CHQIMP P JOIN CHQ C ON C.BANCO = P.BANCO AND "
                                 "C.SUCURSAL = P.SUCURSAL AND C.CTA_BCO = P.CTA_BCO AND C.N_CHEQUE = P.N_CHEQUE "
                                 "WHERE P.CORRIDA = '" +
                                     run + "' AND P.N_CHEQUE = " + std::get<3>(voided) + " AND P.BANCO = '" +
                                     std::get<0>(voided) + "'");
      ASSERT_EQ(when.size(), 1u);
      EXPECT_LE(when[0][0], when[0][1]);
    } else if (!rows(*c, "SELECT 1 FROM RRU WHERE CORRIDA = '" + run + "' AND MENSAJE = 'ERROR ORDEN " +
                             test::bulk_order_cns(victim) + " CHEQUE " + std::get<3>(voided) +
                             " ANULADO: NO SE IMPRIME'")
                    .empty()) {
      ++refused;
    }
    // An order whose cheque was voided without a replacement has no issued cheque, and that is all.
    std::vector<std::string> faults;
    for (const std::string& f : test::register_faults(*c)) {
      bool expected = false;
      for (const std::string& cns : unreplaced)
        expected = expected || f.find(cns + " has 0 issued") != std::string::npos;
      if (!expected) faults.push_back(f);
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
  }
  std::cout << "[          ] " << printed_before_void << " voids after the print, " << refused
            << " refused by the reprint, of " << kRounds << "\n";
}

}  // namespace
}  // namespace pgw52::e2e
