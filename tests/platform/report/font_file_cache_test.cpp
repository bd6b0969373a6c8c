/*
 * Checks that a cache of font lookups and glyph measures survives a trip through a file unchanged,
 * and that it is refused once something it depends on has changed. A sample is written by one
 * FontFileCache object and read by another, so what the second one finds can have come just from
 * the file. The lookup by face name gives a file and an index, and that pair is then the key to
 * the measures. The table of cases alters the surroundings or the cache file between writing and
 * reading, and the last test covers paths that cannot be written or read.
 */
#include "platform/report/font_file_cache.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "support/files.hpp"
#include "support/read_only_folder.hpp"
#include "support/temp_dir.hpp"

using namespace pgw52;

namespace {

FontFileCache::Measures awkward_measures() {
  FontFileCache::Measures m;
  m.units_per_em = 2048, m.ascent = 1854, m.descent = 434, m.avg_width = 1176, m.digit_width = 1139;
  // One third has no finite binary or decimal form, so a writer that kept too few digits would
  // fail the exact comparison after reading.
  m.ink = 1.0 / 3.0;
  m.lining_figures = true;
  for (int c = 0; c < 256; ++c) {
    m.advance[c] = c * 0.1 + 1e-17 * c;
    // Characters whose code divides by 7 get -0.5, the others a square root: 14 gives -0.5 and 2
    // gives 1.414..., so both a negative sign and long fractions must survive.
    m.ink_right[c] = c % 7 ? std::sqrt(double(c)) : -0.5;  // a mark may end left of its origin
  }
  return m;
}

// A cache of one face's file and measures, written to `cache`, depending on `dependency`,
// on a path not there yet and on one environment variable.
void write_sample(const test::TempDir& dir, const std::string& cache) {
  FontFileCache c;
  // conf.d does not exist at this point. Its absence is part of what is recorded, which the case
  // that makes the folder relies on.
  c.depend_on({dir.file("fonts.conf"), dir.file("conf.d")}, {"PGW52_TEST_FONT_SETUP"});
  c.add("Liberation Sans", 200, 0, {dir.file("face.ttf"), 1});
  // The file and index must equal those given for the face above, because a reader goes from the
  // found file to its measures by that pair.
  c.add({dir.file("face.ttf"), 1}, awkward_measures());
  // A fatal assertion returns from this helper only, so the calling test goes on; it also requires
  // the helper to return void.
  ASSERT_TRUE(c.write(cache));
}

}  // namespace

TEST(FontFileCache, KeepsTheFilesFoundAndTheirMeasuresExactly) {
  test::TempDir dir;
  test::write_file(dir.file("fonts.conf"), "<fontconfig/>");
  test::write_file(dir.file("face.ttf"), "outlines");
  const std::string cache = dir.file("cache/pgw52/fonts");  // its folders are made
  write_sample(dir, cache);

  FontFileCache read;
  ASSERT_TRUE(read.read(cache));
  const auto found = read.find("Liberation Sans", 200, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->file, dir.file("face.ttf"));
  EXPECT_EQ(found->index, 1);
  // Near misses must find nothing: 80 in place of 200 gets no closest match, and index 0 has no
  // measures although index 1 of the same file has.
  EXPECT_FALSE(read.find("Liberation Sans", 80, 0));
  EXPECT_FALSE(read.measures(dir.file("face.ttf"), 0));
  const FontFileCache::Measures* m = read.measures(dir.file("face.ttf"), 1);
  ASSERT_NE(m, nullptr);
  const FontFileCache::Measures want = awkward_measures();
  // EXPECT_EQ compares doubles without tolerance, so a difference in the last bit fails here.
  EXPECT_EQ(m->ink, want.ink);
  EXPECT_EQ(m->descent, want.descent);
  EXPECT_TRUE(m->lining_figures);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(m->advance[c], want.advance[c]) << c;
    EXPECT_EQ(m->ink_right[c], want.ink_right[c]) << c;
  }
}

TEST(FontFileCache, IsNotTakenWhenAnythingItDependsOnChanged) {
  struct Case {
    const char* what;
    // Runs after the cache is written and before it is read.
    std::function<void(const test::TempDir&, const std::string& cache)> change;
    bool taken;
  };
  const Case cases[] = {
      {"nothing changed", [](const test::TempDir&, const std::string&) {}, true},
      {"a configuration file changed",
       [](const test::TempDir& d, const std::string&) {
         // The new text is also longer than the old one, 25 bytes against 13, so the files differ
         // in size even if both writes get the same time stamp.
         test::write_file(d.file("fonts.conf"), "<fontconfig></fontconfig>");
       },
       false},
      {"a configuration file is gone",
       [](const test::TempDir& d, const std::string&) { std::remove(d.file("fonts.conf").c_str()); }, false},
      {"a folder that was not there is there",
       [](const test::TempDir& d, const std::string&) { ::mkdir(d.file("conf.d").c_str(), 0700); }, false},
      {"an environment variable changed",
       [](const test::TempDir&, const std::string&) { ::setenv("PGW52_TEST_FONT_SETUP", "other", 1); }, false},
      {"the font file changed",
       [](const test::TempDir& d, const std::string&) { test::write_file(d.file("face.ttf"), "new outlines"); }, false},
      {"the cache is cut short",
       [](const test::TempDir&, const std::string& cache) {
         std::string text = test::read_file(cache);
         // Drops the last four bytes, so the start of the file is still well formed and the damage
         // shows at its end.
         test::write_file(cache, text.substr(0, text.size() - 4));
       },
       false},
      {"the cache holds a line of another form",
       [](const test::TempDir&, const std::string& cache) {
         std::string text = test::read_file(cache);
         // Inserted after the first line break, so the first line stays intact and the odd line
         // comes second.
         test::write_file(cache, text.insert(text.find('\n') + 1, "X\tsomething\n"));
       },
       false},
      {"the cache is of another version",
       [](const test::TempDir&, const std::string& cache) {
         std::string text = test::read_file(cache);
         // Replaces the first line alone; the text from its line break onwards is kept.
         test::write_file(cache, "pgw52 font files 1" + text.substr(text.find('\n')));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unsetenv("PGW52_TEST_FONT_SETUP");
    // Each case has its own folder, but the environment belongs to the whole process. The variable
    // is therefore cleared before writing, or the value set by an earlier case would be recorded
    // as the normal one.
    test::TempDir dir;
    test::write_file(dir.file("fonts.conf"), "<fontconfig/>");
    test::write_file(dir.file("face.ttf"), "outlines");
    const std::string cache = dir.file("fonts");
    write_sample(dir, cache);
    c.change(dir, cache);
    FontFileCache read;
    EXPECT_EQ(read.read(cache), c.taken);
    // A refused read must also leave the object without entries, so the lookups have to agree with
    // the result of read().
    EXPECT_EQ(read.find("Liberation Sans", 200, 0).has_value(), c.taken);
    EXPECT_EQ(read.measures(dir.file("face.ttf"), 1) != nullptr, c.taken);
  }
  ::unsetenv("PGW52_TEST_FONT_SETUP");
}

TEST(FontFileCache, ACacheThatCannotBeWrittenIsNotWrittenAndAMissingOneIsEmpty) {
  test::TempDir dir;
  test::write_file(dir.file("face.ttf"), "outlines");
  test::ReadOnlyFolder folder(dir.path() / "read-only");
  PGW52_NEED_READ_ONLY(folder);
  FontFileCache c;
  c.depend_on({dir.file("face.ttf")}, {});
  c.add("Tahoma", 80, 0, {dir.file("face.ttf"), 0});
  // The folder pgw52 is missing too, so writing would first have to make it inside the read-only
  // folder.
  EXPECT_FALSE(c.write((folder.path() / "pgw52" / "fonts").string()));
  EXPECT_TRUE(test::names_in(folder.path()).empty());

  FontFileCache missing;
  EXPECT_FALSE(missing.read((folder.path() / "pgw52" / "fonts").string()));
  EXPECT_FALSE(missing.find("Tahoma", 80, 0));
  EXPECT_FALSE(missing.read(""));
}
