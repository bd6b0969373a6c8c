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
