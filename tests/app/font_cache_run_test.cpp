// The cache of font files changes nothing of a run's pages: the same bytes
// with no cache, with the one the run before wrote, with one not of its form
// and with one that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/sample_company.hpp"
#include "support/files.hpp"
#include "support/read_only_folder.hpp"
#include "support/temp_dir.hpp"

namespace pgw52::e2e {
namespace {

// The first page of a one-order run; the user's configuration folder is the
// same for every run, since the cache depends on it.
std::string page_of_run(const std::string& cache_home, const test::TempDir& config) {
  SampleCompany company;
  const std::string base = company.base();
  const Outcome o = company.run({"--mode", "post", "--destination", "MetaFile", "--tmpfile", base, "N:OP-0001"},
                                {{"XDG_CACHE_HOME", cache_home}, {"XDG_CONFIG_HOME", config.path().string()}});
  EXPECT_EQ(o.status, 0) << o.err;
  return test::read_file(base + "001.wmf");
}

TEST(Pgw52FontCache, ThePagesAreTheSameWhateverTheCacheOfFontFiles) {
  test::TempDir home, config;
  const std::string cache = home.file("pgw52/fonts");
  const std::string first = page_of_run(home.path().string(), config);
  ASSERT_TRUE(std::filesystem::exists(cache)) << "the run kept no cache of its font files";
  const std::string written = test::read_file(cache);

  EXPECT_TRUE(page_of_run(home.path().string(), config) == first) << "with the cache the run before wrote";
  EXPECT_TRUE(test::read_file(cache) == written) << "a cache that still holds is not written again";

  test::write_file(cache, "pgw52 font files 2\nF\tTahoma\t80\t0\t0\t/nowhere/tahoma.ttf\nend\n");
  EXPECT_TRUE(page_of_run(home.path().string(), config) == first) << "with a cache not of its form";

  test::ReadOnlyFolder read_only(home.path() / "read-only");
  PGW52_NEED_READ_ONLY(read_only);
  EXPECT_TRUE(page_of_run(read_only.path().string(), config) == first) << "with a cache that cannot be written";
  EXPECT_TRUE(test::names_in(read_only.path()).empty());
}

}  // namespace
}  // namespace pgw52::e2e
