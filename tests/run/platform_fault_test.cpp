// Faults of the platform during a run in the test's own process: the database
// lost at any step (the data module's seam), pages or the output folder that
// can no longer be written. The cycle stops after
// the order in flight, that order's line names the real cause, the pages of
// the committed orders still go out as far as they can, and a rerun posts the
// rest exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "run/pgw52.hpp"
#include "run/recording_user.hpp"
#include "support/bulk_orders.hpp"
#include "support/posting_invariants.hpp"
#include "support/test_database.hpp"

namespace fs = std::filesystem;

namespace pgw52::test {
namespace {

constexpr const char* kLost = "CONEXION CON LA BASE DE DATOS PERDIDA";

// A company of bulk orders, and posting runs over all of them.
class BulkCompany {
 public:
  explicit BulkCompany(int orders) : orders_(orders) {
    fill_bulk_orders(*db.connect(), BulkSpec{.orders = orders, .suppliers = 3, .bank_accounts = 2});
    fs::create_directories(out());
    fs::create_directories(pages());
  }
  fs::path out() const { return db.dir().path() / "salida"; }
  // Where each run makes the folder of its page files.
  fs::path pages() const { return db.dir().path() / "paginas"; }

  // `arm` may set the data module's seam before the run starts.
  RunOutcome run(const char* destination, const std::function<void(DataModule&)>& arm = {}) {
    auto dm = db.module();
    dm->KVT.USUARIO = "tesorero";
    dm->KVT.APLICACION = "TESORERIA";
    dm->GLO.CIAUSR = "EMP01";
    dm->GLO.STRING99 = "0";
    dm->KVT.TMPFILE = (out() / "cheques").string();
    for (const std::string& s : bulk_selection(1, orders_)) {
      QGCIG_Record q;
      q.TIPO = s.substr(0, 1);
      q.CNS = s.substr(2);
      dm->GLO.QGCIG.push_back(q);
    }
    if (arm) arm(*dm);
    RecordingUser user;
    Printer printer;
    RunPlatform platform{user, printer, nullptr, std::string(destination), false, pages().string()};
    return PGW52(*dm, platform);
  }

  TestDatabase db;

 private:
  int orders_;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Orders in selection order: some committed, then at most one that failed
// (the order in flight), then none reached.
std::size_t expect_stopped_after_one_order(const RunOutcome& o) {
  std::size_t i = 0;
  while (i < o.orders.size() && o.orders[i].committed) ++i;
  const std::size_t reached = i < o.orders.size() && o.orders[i].state == OrderState::Failed ? i + 1 : i;
  for (std::size_t j = reached; j < o.orders.size(); ++j)
    EXPECT_EQ(o.orders[j].state, OrderState::NotReached) << o.orders[j].cns;
  return i;
}

// A rerun over the whole selection posts what the first run did not, once.
void expect_rerun_posts_the_rest(BulkCompany& company, std::size_t committed, std::size_t orders) {
  const RunOutcome rerun = company.run("MetaFile");
  EXPECT_EQ(rerun.exit_status(), kExitCompleted) << rerun.exit_reason();
  for (std::size_t i = 0; i < orders; ++i) {
    SCOPED_TRACE(rerun.orders[i].cns);
    EXPECT_EQ(rerun.orders[i].state, i < committed ? OrderState::Failed : OrderState::Printed);
    if (i < committed) {
      EXPECT_TRUE(has(rerun.orders[i].reason, "YA CONTABILIZADA")) << rerun.orders[i].reason;
    }
  }
  const PostingState after = expect_posting_invariants(*company.db.connect());
  EXPECT_EQ(after.posted.size(), orders);
}

TEST(DatabaseLost, AtAnyStepTheCycleStopsAfterTheOrderInFlightWithTheRealCause) {
  constexpr int kOrders = 3;
  // Walks the step at which the database is lost from the first on, until a
  // run gets through without meeting it; a server database is slower to make
  // afresh, so there every fifth step.
  const char* server = std::getenv("PGW52_TEST_POSTGRES");
  const int stride = server && *server ? 5 : 1;
  for (int step = 1;; step += stride) {
    SCOPED_TRACE("database lost at step " + std::to_string(step));
    ASSERT_LT(step, 10000) << "no run got through without meeting the lost database";
    BulkCompany company(kOrders);
    int steps = 0;
    const RunOutcome o = company.run("MetaFile", [&](DataModule& dm) {
      dm.fault_loses_database = true;
      dm.fault = [&](Operation, File) { return ++steps == step; };
    });
    if (!o.fault) {
      EXPECT_EQ(o.exit_status(), kExitCompleted);
      EXPECT_EQ(o.count(OrderState::Printed), std::size_t(kOrders));
      EXPECT_GT(step, 20) << "the seam was never reached";
      break;
    }
    EXPECT_EQ(o.exit_status(), kExitFault);
    EXPECT_TRUE(has(*o.fault, kLost)) << *o.fault;
    const std::size_t committed = expect_stopped_after_one_order(o);
    for (const OrderOutcome& order : o.orders) {
      if (order.committed) {
        // The pages of the committed orders still reach the destination.
        EXPECT_EQ(order.state, OrderState::Printed) << order.cns << ": " << order.reason;
        EXPECT_TRUE(fs::exists(o.file(order.page_copy))) << order.cns;
      } else if (order.state == OrderState::Failed) {
        EXPECT_EQ(order.reason, "ERROR ORDEN " + order.cns + " NO PROCESADA: " + *o.fault);
      }
    }
    const PostingState state = expect_posting_invariants(*company.db.connect());
    EXPECT_EQ(state.posted.size(), committed);
    expect_rerun_posts_the_rest(company, committed, kOrders);
  }
}

TEST(OutputNotWritable, PostingStopsAtTheFirstPageThatCannotBeWritten) {
  // A folder where the run's next file must go makes that file unwritable,
  // as a full disk would, while the files written before stay.
  struct Case {
    const char* name;
    const char* destination;
    const char* in_output;       // the name blocked in the output folder
    const char* in_page_folder;  // and in the run's page folder, or none
    std::size_t failed_at;       // the last order posted: its check could not be written
    std::size_t printed;         // orders before it whose checks reached the destination
  } cases[] = {
      // Two checks a page: page 2, of orders 3 and 4, is written when order 5
      // is printed, under its copy's name, else in the page folder.
      {"page", "MetaFile", "cheques002.wmf", "page0002.wmf", 5, 2},
  };
  constexpr int kOrders = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulkCompany company(kOrders);
    const fs::path in_output = company.out() / c.in_output;
    fs::create_directories(in_output);
    // The run's page folder exists only once the run does: the blocking
    // folder goes into it at the run's first database operation.
    fs::path blocked;
    const RunOutcome o = company.run(c.destination, [&](DataModule& dm) {
      if (!c.in_page_folder) return;
      dm.fault = [&](Operation, File) {
        if (blocked.empty())
          for (const fs::directory_entry& e : fs::directory_iterator(company.pages()))
            if (e.path().filename().string().rfind("pgw52-pages-", 0) == 0) {
              blocked = e.path() / c.in_page_folder;
              fs::create_directories(blocked);
            }
        return false;
      };
    });
    ASSERT_TRUE(!c.in_page_folder || !blocked.empty()) << "no page folder was made";
    EXPECT_EQ(o.exit_status(), kExitFault);
    ASSERT_TRUE(o.fault);
    EXPECT_EQ(expect_stopped_after_one_order(o), c.failed_at);
    for (std::size_t i = 0; i < c.failed_at; ++i) {
      SCOPED_TRACE(o.orders[i].cns);
      EXPECT_EQ(o.orders[i].state, i < c.printed ? OrderState::Printed : OrderState::Failed) << o.orders[i].reason;
      if (i < c.printed) {
        EXPECT_TRUE(fs::exists(o.file(o.orders[i].page_copy)));
      }
    }
    const PostingState state = expect_posting_invariants(*company.db.connect());
    EXPECT_EQ(state.posted.size(), c.failed_at);
    fs::remove(in_output);
    expect_rerun_posts_the_rest(company, c.failed_at, kOrders);
  }
}

TEST(OutputNotWritable, ANoticePageThatCannotBeWrittenFailsItsOrderAndStopsTheRun) {
  // The notices' metafiles and PDFs are written while later orders go on:
  // the one that cannot be written fails its order and stops the cycle, the
  // others still go out, each with both its files.
  constexpr int kOrders = 8;
  for (const char* blocked_name : {"cheques_aviso004.wmf", "cheques_aviso004.pdf"}) {
    SCOPED_TRACE(blocked_name);
    BulkCompany company(kOrders);
    const fs::path blocked = company.out() / blocked_name;
    fs::create_directories(blocked);
    const RunOutcome o = company.run("Email");
    EXPECT_EQ(o.exit_status(), kExitFault);
    ASSERT_TRUE(o.fault);
    EXPECT_TRUE(has(*o.fault, "No se pudo preparar el aviso de pago: ")) << *o.fault;
    EXPECT_TRUE(has(*o.fault, blocked.string())) << *o.fault;
    const std::size_t committed = expect_stopped_after_one_order(o);
    ASSERT_GE(committed, 4u);
    for (std::size_t i = 0; i < committed; ++i) {
      SCOPED_TRACE(o.orders[i].cns);
      for (const char* extension : {".wmf", ".pdf"}) {
        const std::string file = (company.out() / ("cheques_aviso00" + std::to_string(i + 1) + extension)).string();
        const bool listed = std::find(o.files.begin(), o.files.end(), file) != o.files.end();
        if (i == 3) {
          EXPECT_FALSE(listed) << file;
          if (file != blocked.string()) {
            EXPECT_FALSE(fs::exists(file)) << file;
          }
        } else {
          EXPECT_TRUE(listed) << file;
          EXPECT_TRUE(fs::is_regular_file(file)) << file;
        }
      }
      if (i == 3) {
        EXPECT_EQ(o.orders[i].state, OrderState::Failed);
        EXPECT_EQ(o.orders[i].reason, *o.fault);
      } else {
        EXPECT_EQ(o.orders[i].state, OrderState::Printed) << o.orders[i].reason;
      }
    }
    const PostingState state = expect_posting_invariants(*company.db.connect());
    EXPECT_EQ(state.posted.size(), committed);
    fs::remove(blocked);
    expect_rerun_posts_the_rest(company, committed, kOrders);
  }
}

}  // namespace
}  // namespace pgw52::test
