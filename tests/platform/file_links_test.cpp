/*
 * Checks how finished pages get a second name and how files are forced to disk.
 * link_file_replacing must give the copy its full content, replace an earlier copy, and report
 * failure through its error text; make_durable returns how many files it secured.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_links.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace pgw52;
using pgw52::test::TempDir;

namespace {

TEST(FileLinks, ACopyTakesAFreeNameOrReplacesAnEarlierFileWhole) {
  TempDir dir;
  const std::string page = dir.file("page0001.wmf"), copy = dir.file("cheques001.wmf");
  test::write_file(page, "pagina nueva");
  std::string error;
  ASSERT_TRUE(link_file_replacing(page, copy, error)) << error;
  EXPECT_EQ(test::read_file(copy), "pagina nueva");

  test::write_file(dir.file("page0002.wmf"), "otra");
  ASSERT_TRUE(link_file_replacing(dir.file("page0002.wmf"), copy, error)) << error;
  EXPECT_EQ(test::read_file(copy), "otra");
  // The copy must not depend on the original name, so its content is read again after the page is
  // removed.
  std::filesystem::remove(dir.file("page0002.wmf"));  // the page folder goes away after the run
  EXPECT_EQ(test::read_file(copy), "otra");
  // No helper file with .link in its name may stay behind after a replacement.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".link"), std::string::npos) << e.path();
}

TEST(FileLinks, AMissingPageOrFolderIsAnErrorAndDurabilityCountsWhatReachedTheDisk) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(link_file_replacing(dir.file("nada.wmf"), dir.file("copia.wmf"), error));
  EXPECT_FALSE(error.empty());
  test::write_file(dir.file("a"), "1");
  EXPECT_FALSE(link_file_replacing(dir.file("a"), dir.file("no/existe"), error));
  error.clear();
  // An existing file listed twice around a missing one gives a count of 1, and the error names the
  // missing file.
  EXPECT_EQ(make_durable({dir.file("a"), dir.file("falta"), dir.file("a")}, error), 1u);
  EXPECT_NE(error.find("falta"), std::string::npos);
}

}  // namespace
