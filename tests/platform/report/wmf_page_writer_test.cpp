/*
 * Writes pages with write_wmf_page and reads them back with the test reader, to check positions,
 * clipping, fonts and colours in the metafile. The pages are built by hand, so expected
 * coordinates follow directly from the box, alignment and indent of each text. Further tests look
 * at what is in the folder afterwards: a page replaces an earlier file of its name completely, and
 * a failed write leaves nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/report/wmf_page_writer.hpp"
#include "support/wmf_reader.hpp"

using namespace pgw52;
namespace fs = std::filesystem;

namespace {

fs::path fresh_folder(const std::string& name) {
  const fs::path p = fs::temp_directory_path() / ("pgw52_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(p);
  // Makes the folder as well, because the writer does not: a missing folder is an error, as the
  // failure test shows.
  fs::create_directories(p);
  return p;
}

// Takes the box as left, top, right, bottom in thousandths of an inch, then alignment and indent.
PlacedText text(std::string s, Long l, Long t, Long r, Long b, Align a, Long indent, FontSpec f) {
  PlacedText p;
  p.text = std::move(s);
  p.left = l;
  p.top = t;
  p.right = r;
  p.bottom = b;
  p.align = a;
  p.indent = indent;
  p.font = std::move(f);
  return p;
}

}  // namespace

TEST(WmfPageWriter, WritesEachTextWithItsBoxFontAlignmentAndColour) {
  const fs::path dir = fresh_folder("wmf_writer");
  Page page;
  page.width = 8500;
  page.height = 14000;
  // The accented letter is the single byte F3 and must come back as that byte. The escape ends at
  // the n, which is not a hex digit.
  page.texts.push_back(text("Descripci\xf3n", 1385, 4563, 2100, 4714, Align::left, 0, {"Tahoma", 9, 400}));
  page.texts.push_back(text("   1,234,567.89", 3104, 4740, 4000, 4900, Align::right, 60, {"Arial", 9, 400}));
  page.texts.push_back(
      text("Nit:", 3229, 3240, 3500, 3400, Align::left, 4, {"Tahoma", 9, 700, true, false, false, 0x0000FF}));
  // Same font as the first text, so it must be reused: four texts but three font objects. It also
  // follows a bold, italic, coloured text, whose settings must not carry over.
  page.texts.push_back(text("again", 10, 20, 300, 200, Align::left, 0, {"Tahoma", 9, 400}));
  const std::string path = (dir / "p.wmf").string();
  write_wmf_page(page, path);

  const test::WmfPage got = test::read_wmf(path);
  EXPECT_EQ(got.units_per_inch, 1000);
  EXPECT_EQ(got.right - got.left, 8500);
  EXPECT_EQ(got.bottom - got.top, 14000);
  EXPECT_EQ(got.window_width, 8500);
  EXPECT_EQ(got.window_height, 14000);
  EXPECT_EQ(got.objects, 3);  // three distinct fonts
  ASSERT_EQ(got.texts.size(), 4u);

  const test::WmfText& a = got.texts[0];
  EXPECT_EQ(a.text, "Descripci\xf3n");
  EXPECT_EQ(a.x, 1385);
  EXPECT_EQ(a.y, 4563);
  EXPECT_TRUE(a.clipped);
  EXPECT_EQ(a.clip_left, 1385);
  EXPECT_EQ(a.clip_top, 4563);
  EXPECT_EQ(a.clip_right, 2100);
  EXPECT_EQ(a.clip_bottom, 4714);
  EXPECT_EQ(a.font.face, "Tahoma");
  // 9 points are 9 / 72 of an inch, which is 125 thousandths; the minus sign makes it the em
  // height.
  EXPECT_EQ(a.font.height, -125);
  EXPECT_EQ(a.font.weight, 400);
  EXPECT_EQ(a.font.charset, 0);
  // In the Windows alignment flags, mask 6 holds the horizontal part and mask 18 hex the vertical
  // part; zero means left and top.
  EXPECT_EQ(a.align & 0x0006u, 0u);  // left
  EXPECT_EQ(a.align & 0x0018u, 0u);  // top

  const test::WmfText& v = got.texts[1];
  EXPECT_EQ(v.font.face, "Arial");
  EXPECT_EQ(v.align & 0x0006u, 2u);  // right: the reference point is the text's right end
  // The indent is taken off the right edge for right-aligned text, giving 3940, and added to the
  // left edge for left-aligned text, as 3229 + 4 below.
  EXPECT_EQ(v.x, 4000 - 60);
  // The clipping box stays the full box; the indent moves the text alone.
  EXPECT_EQ(v.clip_left, 3104);

  const test::WmfText& n = got.texts[2];
  EXPECT_EQ(n.x, 3229 + 4);
  EXPECT_EQ(n.font.weight, 700);
  EXPECT_TRUE(n.font.italic);
  EXPECT_EQ(n.color, 0x0000FFu);

  EXPECT_EQ(got.texts[3].font.weight, 400);  // back to the first font
  EXPECT_FALSE(got.texts[3].font.italic);
  EXPECT_EQ(got.texts[3].color, 0u);
}

TEST(WmfPageWriter, PagesWrittenOneAfterAnotherEachCountTheirOwnObjects) {
  const fs::path dir = fresh_folder("wmf_objects");
  Page one{8500,
           14000,
           {text("a", 0, 0, 100, 100, Align::left, 0, {"Tahoma", 9, 400}),
            text("b", 0, 200, 100, 300, Align::left, 0, {"Tahoma", 10, 400})}};
  Page two{8500, 14000, {text("c", 0, 0, 100, 100, Align::left, 0, {"Tahoma", 9, 400})}};
  // The page with two fonts goes first, so a count carried over from it would show in the second
  // file, which must have 1.
  write_wmf_page(one, (dir / "1.wmf").string());
  write_wmf_page(two, (dir / "2.wmf").string());
  EXPECT_EQ(test::read_wmf((dir / "1.wmf").string()).objects, 2);
  EXPECT_EQ(test::read_wmf((dir / "2.wmf").string()).objects, 1);
  EXPECT_EQ(test::read_wmf((dir / "2.wmf").string()).texts.size(), 1u);
}

TEST(WmfPageWriter, AnEarlierFileOfThatNameIsReplacedWholeAndNothingElseIsLeft) {
  const fs::path dir = fresh_folder("wmf_replace");
  const std::string path = (dir / "p.wmf").string();
  Page long_page{8500, 14000, {}};
  for (int i = 0; i < 40; ++i)
    long_page.texts.push_back(
        text("linea " + std::to_string(i), 0, i * 100, 900, i * 100 + 90, Align::left, 0, {"Tahoma", 9, 400}));
  write_wmf_page(long_page, path);
  const auto long_size = fs::file_size(path);
  write_wmf_page(Page{8500, 14000, {text("corta", 0, 0, 100, 100, Align::left, 0, {"Tahoma", 9, 400})}}, path);
  // The second page is much shorter, so remains of the first would keep the file at its old size.
  EXPECT_LT(fs::file_size(path), long_size);
  const auto got = test::read_wmf(path);
  ASSERT_EQ(got.texts.size(), 1u);
  EXPECT_EQ(got.texts[0].text, "corta");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Checks the whole folder, so a temporary file left beside the page would fail here.
  EXPECT_EQ(names, std::vector<std::string>{"p.wmf"});
}

TEST(WmfPageWriter, FailureNamesTheFileAndLeavesNothingBehind) {
  const fs::path dir = fresh_folder("wmf_fail");
  const std::string path = (dir / "missing" / "p.wmf").string();
  Page page{8500, 14000, {}};
  try {
    write_wmf_page(page, path);
    FAIL() << "wrote into a missing folder";
  } catch (const std::runtime_error& e) {
    // The message must hold the full path as it was passed in.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  // The missing folder must not have been made either.
  EXPECT_TRUE(fs::is_empty(dir));
  // Metafile coordinates are signed 16-bit numbers with a maximum of 32767, so a width of 40000
  // cannot be stored and must be refused without leaving a file.
  EXPECT_THROW(write_wmf_page(Page{40000, 14000, {}}, (dir / "big.wmf").string()), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(dir));
}
