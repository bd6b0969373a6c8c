// An export with --new whose file fails at any of its calls: no file, no
// temporary, and no cheque remembered, so the next export holds them all.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <cstring>
#include <set>
#include <string>

#include "platform/atomic_file.hpp"
#include "positive_pay_file.hpp"
#include "register/positive_pay.hpp"
#include "register/register_company.hpp"

namespace fs = std::filesystem;

namespace pgw52::test {
namespace {

// The iterator also yields names that begin with a dot, so a hidden temporary file shows up in the
// comparison. Subfolders are not entered.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class PositivePayFaults : public RegisterCompany {
 protected:
  void SetUp() override {
    RegisterCompany::SetUp();
    post({"N:OP-0001", "N:OP-0002", "N:OP-0003"});  // cheques 1001 and 1002 of 01-CENTRO-110-22, 5001 of 02
  }
  // The hook is set through a free function and captures locals of the test by reference. Clearing
  // it first keeps it from outliving them when an ASSERT leaves the test early.
  void TearDown() override {
    set_whole_file_fault({});
    RegisterCompany::TearDown();
  }
};

// Round n fails the nth file call, and the rounds go on until an export makes fewer than n calls.
// With k calls in a full export, rounds 1 to k fail and round k + 1 writes the file. The rounds
// share one connection, so a failed export must leave it fit for the next.
TEST_F(PositivePayFaults, AFileThatFailsAtAnyCallRemembersNoChequeAndLeavesNothing) {
  const std::string output = db_.dir().file("pago.csv");
  const auto c = db_.connect();
  const std::set<std::string> before = names_in(db_.dir().path());
  const PositivePayRequest request{{"01", "CENTRO", "110-22"}, 0, 0, true};
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 20) << "the export never succeeds";
    int calls = 0;
    // Only the nth call gets EIO; later ones, such as those that clean up, go through and are
    // still counted.
    set_whole_file_fault([&](WholeFileStep, const std::string&) { return ++calls == n ? EIO : 0; });
    std::size_t count = 0;
    std::string error;
    const app::PayFileStatus status =
        app::write_positive_pay_file(*c, request, default_positive_pay_layout(), output, count, error);
    set_whole_file_fault({});
    if (status == app::PayFileStatus::Written) {
      // Had the export ignored a failed call and reported success, calls would be at least n.
      EXPECT_EQ(calls, n - 1) << "written with a fault pending";
      // Cheque 5001 belongs to another account, so two of the three posted cheques are exported.
      EXPECT_EQ(count, 2u);
      EXPECT_EQ(value("SELECT count(*) FROM CHQEXP"), "2");
      EXPECT_TRUE(fs::exists(output));
      break;
    }
    SCOPED_TRACE("failed at call " + std::to_string(n));
    EXPECT_EQ(status, app::PayFileStatus::Fault);
    EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
    EXPECT_EQ(value("SELECT count(*) FROM CHQEXP"), "0");
    EXPECT_EQ(names_in(db_.dir().path()), before);
  }
}

}  // namespace
}  // namespace pgw52::test
