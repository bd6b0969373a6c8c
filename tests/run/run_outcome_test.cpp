// The run's list of output files: each file once, in the order first written,
// and the place an order's page copy or notice is found again by.
#include <gtest/gtest.h>

#include <filesystem>

#include "run/run_outcome.hpp"

using namespace pgw52;

TEST(RunOutcomeFiles, EachFileOnceInTheOrderFirstWrittenAndFoundAgainByItsPlace) {
  RunOutcome r;
  const std::string here = std::filesystem::current_path().string();
  const std::uint32_t copy = r.add_file("out/c001.wmf");
  const std::uint32_t list = r.add_file(here + "/out/c.wkv");
  EXPECT_EQ(r.add_file(here + "/out/./c001.wmf"), copy);  // the same file by another name
  EXPECT_EQ(r.add_file("out/c.wkv"), list);
  const std::uint32_t notice = r.add_file("outbox/00000001.eml");
  EXPECT_EQ(r.files,
            (std::vector<std::string>{here + "/out/c001.wmf", here + "/out/c.wkv", here + "/outbox/00000001.eml"}));
  EXPECT_EQ(r.file(copy), here + "/out/c001.wmf");
  EXPECT_EQ(r.file(notice), here + "/outbox/00000001.eml");
  EXPECT_EQ(r.file(kNoFile), "");
}

TEST(RunOutcomeFiles, ManyFilesStayApartAndInOrder) {
  RunOutcome r;
  for (int i = 0; i < 3000; ++i) r.add_file("/out/c" + std::to_string(i) + ".wmf");
  for (int i = 2999; i >= 0; --i) EXPECT_EQ(r.add_file("/out/c" + std::to_string(i) + ".wmf"), std::uint32_t(i));
  ASSERT_EQ(r.files.size(), 3000u);
  EXPECT_EQ(r.files[1234], "/out/c1234.wmf");
}

TEST(RunOutcomeFiles, TheSameNameInAnotherFolderIsAnotherFile) {
  RunOutcome r;
  const std::vector<std::string> paths = {"/a/c001.wmf", "/b/c001.wmf", "/a/b/c001.wmf", "/c001.wmf", "/a/c002.wmf"};
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(r.add_file(paths[i]), std::uint32_t(i)) << paths[i];
  for (std::size_t i = paths.size(); i-- > 0;) EXPECT_EQ(r.add_file(paths[i]), std::uint32_t(i)) << paths[i];
  EXPECT_EQ(r.files, paths);
}

// A committed check left unprinted fails a run that issued it, and a run whose
// printing failed; a print-only run whose answer was no has done its work.
TEST(RunOutcomeExit, UnprintedChecksFailTheRunsThatIssuedThemOrWhosePrintingFailed) {
  const struct {
    const char* name;
    bool issues_checks;
    bool print_failed;
    int status;
  } cases[] = {
      {"posting run answered no", true, false, kExitFault},
      {"print-only run answered no", false, false, kExitCompleted},
      {"print-only run whose printing failed", false, true, kExitFault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutcome r;
    r.completed = true;
    r.issues_checks = c.issues_checks;
    r.orders.resize(2);
    for (OrderOutcome& o : r.orders) o.committed = true;
    r.orders[0].state = OrderState::Printed;
    r.orders[1].state = OrderState::NotPrinted;
    r.orders[1].print_failed = c.print_failed;
    EXPECT_EQ(r.exit_status(), c.status);
    EXPECT_EQ(r.unprinted_text(), "1 cheque confirmado quedó sin imprimir; pgw52 reprint --pending lo imprime");
    EXPECT_EQ(r.exit_reason(), c.status == kExitFault ? r.unprinted_text() : "Corrida terminada");
  }
}

// A committed order whose check or notice did not land fails the run, and the
// reason counts those orders in words that agree with the count.
TEST(RunOutcomeExit, CommittedOrdersThatDidNotLandAreCountedInTheReason) {
  const struct {
    std::size_t failed;
    const char* reason;
  } cases[] = {
      {1, "1 orden confirmada no llegó a su destino"},
      {2, "2 órdenes confirmadas no llegaron a su destino"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failed);
    RunOutcome r;
    r.completed = true;
    r.orders.resize(c.failed + 1);
    for (OrderOutcome& o : r.orders) o.committed = true, o.state = OrderState::Failed;
    r.orders.back().state = OrderState::Printed;
    EXPECT_EQ(r.exit_status(), kExitFault);
    EXPECT_EQ(r.exit_reason(), c.reason);
  }
}
