// Ctrl-C, SIGTERM (`timeout`, a service manager) and SIGHUP (a closed
// terminal) during `pgw52 run`: the run stops between two orders, still
// finishes its output with the pages it has, and says that orders were not
// reached (exit status 3).
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <regex>

#include "app/sample_company.hpp"

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

constexpr int kOrders = 300;

std::string cns(int i) { return "OP-" + std::to_string(10000 + i); }

// kOrders more orders of one check each, selected through an orders file.
std::string add_orders(const SampleCompany& c) {
  std::string sql = "BEGIN;", list;
  for (int i = 1; i <= kOrders; ++i) {
    sql += "INSERT INTO CIG (COMPANIA, CNSCIG, IDTERCERO, FECHA, USUARIO, VALOR) VALUES ('EMP01', '" + cns(i) +
           "', '800100200', '2026-12-22', 'tesorero', 90000);"
           "INSERT INTO CIGD (CNSCIG, CNSFCT, COMPROMISO, FORMAPAGO, BANCO, SUCURSAL, CTA_BCO, VALOR) VALUES ('" +
           cns(i) + "', 'F-004', 'C-" + std::to_string(i) + "', 'CH', '01', 'CENTRO', '110-22', 90000);";
    list += "N:" + cns(i) + "\n";
  }
  c.sql(sql + "COMMIT;");
  const fs::path file = c.folder() / "ordenes.txt";
  write_text(file, list);
  return file.string();
}

// Sends `first` to a posting run of the large selection after its first page;
// then `second`, if any, when it has said that it stopped.
Outcome interrupted_run(const SampleCompany& c, int first, int second = 0) {
  const std::string orders = add_orders(c);
  Pgw52Process run(
      c.run_args({"--destination", "MetaFile", "--mode", "post", "--tmpfile", c.base(), "--orders", orders}));
  EXPECT_TRUE(wait_for([&] { return first_page_written(c.base()); }));
  run.send(first);
  if (second) {
    EXPECT_TRUE(wait_for([&] { return run.err_so_far().find("cancelada") != std::string::npos; }));
    run.send(second);
  }
  return run.wait();
}

int not_reached(const std::string& err) {
  std::smatch m;
  static const std::regex said("Generación cancelada: ([0-9]+) órdenes no procesadas");
  return std::regex_search(err, m, said) ? std::stoi(m[1]) : -1;
}

// Every order whole: posted with its number, cheque and two movements, or untouched.
void expect_whole_orders_then_untouched(const SampleCompany& c, int posted) {
  const Rows rows =
      c.query("SELECT CIG.CNSCIG, CONTABILIZADO, N_CBTE <> '', CIGD.N_CHEQUE <> '', "
              "(SELECT count(*) FROM MCH WHERE MCH.MCPCNS = CIG.CNSCIG) FROM CIG JOIN CIGD ON CIGD.CNSCIG = CIG.CNSCIG "
              "WHERE CIG.CNSCIG LIKE 'OP-1____' ORDER BY CIG.CNSCIG");
  ASSERT_EQ(rows.size(), std::size_t(kOrders));
  for (int i = 0; i < kOrders; ++i) {
    const bool done = i < posted;
    EXPECT_EQ(rows[i], (std::vector<std::string>{cns(i + 1), done ? "1" : "0", done ? "1" : "0", done ? "1" : "0",
                                                 done ? "2" : "0"}));
  }
}

void expect_pages_of(const SampleCompany& c, int posted) {
  const int pages = (posted + 1) / 2;  // two checks a page
  const auto list = lines_of(file_text(c.base() + ".wkv"));
  EXPECT_EQ(list.size(), std::size_t(pages + 1));
  EXPECT_TRUE(fs::exists(c.base() + (pages < 10 ? "00" : pages < 100 ? "0" : "") + std::to_string(pages) + ".wmf"));
}

TEST(Pgw52Interrupt, EachStopSignalStopsBetweenOrdersAndFinishesWithThePagesItHas) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    SampleCompany company;
    const Outcome o = interrupted_run(company, signal);
    ASSERT_EQ(o.signal, 0) << o.err;
    EXPECT_EQ(o.status, 3) << o.err;
    const int left = not_reached(o.err);
    ASSERT_GT(left, 0) << o.err;
    const int posted = kOrders - left;
    EXPECT_GE(posted, 3);  // the first page was full
    expect_whole_orders_then_untouched(company, posted);
    expect_pages_of(company, posted);
  }
}

TEST(Pgw52Interrupt, SecondSignalDoesNoHarm) {
  const std::pair<int, int> pairs[] = {{SIGINT, SIGINT}, {SIGTERM, SIGHUP}};
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(std::string(strsignal(first)) + " then " + strsignal(second));
    SampleCompany company;
    const Outcome o = interrupted_run(company, first, second);
    ASSERT_EQ(o.signal, 0) << o.err;
    EXPECT_EQ(o.status, 3) << o.err;
    const int left = not_reached(o.err);
    ASSERT_GT(left, 0) << o.err;
    expect_whole_orders_then_untouched(company, kOrders - left);
    expect_pages_of(company, kOrders - left);
  }
}

// A page of the copies is written once, under its copy's name: while the run
// works, its page folder holds no page and each copy is its file's one name.
TEST(Pgw52Interrupt, WhileTheRunWorksEachPageCopyIsItsPagesOnlyName) {
  SampleCompany company;
  const fs::path tmp = company.folder() / "tmp";
  fs::create_directory(tmp);
  const std::string orders = add_orders(company);
  Pgw52Process run(company.run_args({"--destination", "MetaFile", "--mode", "post", "--tmpfile", company.base(),
                                     "--orders", orders}),
                   {{"TMPDIR", tmp.string()}});
  ASSERT_TRUE(wait_for([&] { return first_page_written(company.base()); }));
  run.send(SIGSTOP);
  EXPECT_EQ(fs::hard_link_count(company.base() + "001.wmf"), 1u);
  int folders = 0;
  for (const auto& e : fs::recursive_directory_iterator(tmp)) {
    folders += e.is_directory() && e.path().filename().string().starts_with("pgw52-pages-");
    EXPECT_NE(e.path().extension(), ".wmf") << e.path();
  }
  EXPECT_EQ(folders, 1);
  run.send(SIGCONT);
  EXPECT_EQ(run.wait().status, 0);
}

// The page folder of a run killed outright is removed by the next run, and
// never the folder of a run that is still working.
TEST(Pgw52Interrupt, APageFolderLeftByAKilledRunIsRemovedByTheNextRun) {
  SampleCompany company;
  const fs::path tmp = company.folder() / "tmp";
  fs::create_directory(tmp);
  const std::map<std::string, std::string> env{{"TMPDIR", tmp.string()}};
  const std::string orders = add_orders(company);
  Pgw52Process killed(company.run_args({"--destination", "MetaFile", "--mode", "post", "--tmpfile", company.base(),
                                        "--orders", orders}),
                      env);
  ASSERT_TRUE(wait_for([&] { return first_page_written(company.base()); }));
  killed.send(SIGSTOP);  // still alive, holding its folder, while another run starts
  const std::vector<std::string> working = files_below(tmp);

  SampleCompany other;  // a database of its own: the stopped run may hold the first one
  const Outcome beside = other.run({"--destination", "MetaFile", "--tmpfile", other.base(), "N:OP-0005"}, env);
  EXPECT_EQ(beside.status, 0) << beside.err;
  const std::vector<std::string> after_beside = files_below(tmp);
  EXPECT_FALSE(after_beside.empty());
  EXPECT_EQ(after_beside.front(), working.front()) << "the working run's folder was taken away";

  killed.send(SIGKILL);
  EXPECT_EQ(killed.wait().signal, SIGKILL);
  ASSERT_FALSE(fs::is_empty(tmp));
  const Outcome next = other.run({"--destination", "MetaFile", "--tmpfile", other.base(), "N:OP-0005"}, env);
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(files_below(tmp), std::vector<std::string>{});
}

}  // namespace
}  // namespace pgw52::e2e
