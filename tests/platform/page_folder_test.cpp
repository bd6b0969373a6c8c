#include "platform/page_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

using test::names_in;

TEST(PageFolder, IsTheRunsOwnAndGoesWithEverythingInIt) {
  test::TempDir parent;
  std::string path;
  {
    PageFolder folder(parent.path().string());
    ASSERT_EQ(folder.error(), "");
    // Copied out because the folder object is gone when the path is checked below.
    path = folder.path();
    EXPECT_EQ(fs::path(path).parent_path(), parent.path());
    test::write_file(fs::path(path) / "page0001.wmf", "page");
    test::write_file(fs::path(path) / "pages.pdf.part", "half a document");
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(parent.path()));
}

// The folder of a killed run holds no lock: the next run removes it. A
// living run's folder, locked, stays whatever its age; other files stay too.
TEST(PageFolder, TheNextRunRemovesWhatAKilledRunLeftAndNothingOfALivingOne) {
  test::TempDir parent;
  const fs::path killed = parent.path() / "pgw52-pages-Xk3mQ9";
  fs::create_directories(killed / "sub");
  test::write_file(killed / "page0007.wmf", "page");
  test::write_file(parent.path() / "pgw52-pages-notes.txt", "not a folder");
  test::write_file(parent.path() / "other.txt", "someone else's");
  fs::create_directory(parent.path() / "theirs");
  test::write_file(parent.path() / "theirs" / "keep.txt", "someone else's");
  fs::create_directory_symlink(parent.path() / "theirs", parent.path() / "pgw52-pages-link");

  PageFolder living(parent.path().string());
  ASSERT_EQ(living.error(), "");
  EXPECT_FALSE(fs::exists(killed));
  test::write_file(fs::path(living.path()) / "page0001.wmf", "page");

  PageFolder next(parent.path().string());
  ASSERT_EQ(next.error(), "");
  EXPECT_TRUE(fs::exists(fs::path(living.path()) / "page0001.wmf"));
  EXPECT_TRUE(fs::exists(parent.path() / "theirs" / "keep.txt"));
  std::vector<std::string> expected{"other.txt",
                                    "theirs",
                                    fs::path(living.path()).filename().string(),
                                    fs::path(next.path()).filename().string(),
                                    "pgw52-pages-link",
                                    "pgw52-pages-notes.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(parent.path()), expected);
}

// A run killed between making its folder and giving it its live name leaves
// it empty under its first name: the next run removes it once it is a minute
// old, and leaves a younger one to the run that may still be making it.
TEST(PageFolder, AFolderLeftUnderItsFirstNameGoesOnceItIsAMinuteOld) {
  test::TempDir parent;
  const fs::path killed = parent.path() / ".pgw52-pages-new-Ab12Cd";
  const fs::path young = parent.path() / ".pgw52-pages-new-Zz99Yy";
  fs::create_directory(killed);
  fs::create_directory(young);
  fs::last_write_time(killed, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  fs::last_write_time(young, fs::file_time_type::clock::now() - std::chrono::seconds(30));

  PageFolder next(parent.path().string());
  ASSERT_EQ(next.error(), "");
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(young));
}

TEST(PageFolder, AParentThatTakesNoFolderIsAnErrorAndNoPath) {
  test::TempDir parent;
  // The missing parent is not created on the way; the error names it.
  PageFolder folder((parent.path() / "missing").string());
  EXPECT_EQ(folder.path(), "");
  EXPECT_NE(folder.error().find("missing"), std::string::npos) << folder.error();
}

}  // namespace
}  // namespace pgw52
