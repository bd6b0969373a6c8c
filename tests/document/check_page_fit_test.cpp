// The check and voucher page under the designed fonts and under font
// overrides: the amount in words always whole inside its boxes, no text drawn
// wider than its box, values ending at their right edge over no other control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "data/cp1252.hpp"
#include "document/check_fields.hpp"
#include "document/check_report_layout.hpp"
#include "platform/report/font_library.hpp"
#include "platform/report/report_engine.hpp"
#include "services/montoesc.hpp"
#include "support/long_detail.hpp"
#include "support/map_binding.hpp"
#include "support/pdf_words.hpp"
#include "support/temp_dir.hpp"
#include "support/wmf_reader.hpp"

using namespace pgw52;

namespace {

// A font for every control, as --font gives it; none: the designed fonts.
struct FontChoice {
  const char* face = nullptr;
  Long size = 0;
  Long weight = 0;
};

std::string describe(const FontChoice& f) {
  return f.face ? std::string(f.face) + " " + std::to_string(f.size) + " " + std::to_string(f.weight) : "designed";
}

// One detail alone on its page, with the fields given, as metafile and PDF.
struct DetailPage {
  test::WmfPage wmf;
  std::string pdf;
};

DetailPage render(const test::MapBinding& fields, const FontChoice& font, const test::TempDir& dir,
                  const std::string& name) {
  ReportEngine engine(check_report_layout(), fields, dir.file(name + "_pages"));
  engine.open();
  if (font.face) engine.set_font_all(font.face, font.size, -1, font.weight);
  const std::string wmf = dir.file(name + ".wmf"), pdf = dir.file(name + ".pdf");
  engine.render_detail_alone(wmf, pdf);
  return {test::read_wmf(wmf), pdf};
}

// The font a page copy records for a text, as the run measures it.
FontSpec recorded_font(const test::WmfText& t, Long height) {
  return FontSpec{t.font.face, double(height) * 72.0 / 1000.0, t.font.weight, t.font.italic};
}

const test::WmfText* text_at(const test::WmfPage& page, int left, int top) {
  for (const auto& t : page.texts)
    if (t.clip_left == left && t.clip_top == top) return &t;
  return nullptr;
}

bool on_one_line(int top_a, int bottom_a, int top_b, int bottom_b) {
  return 2 * (std::min(bottom_a, bottom_b) - std::max(top_a, top_b)) >= std::min(bottom_a - top_a, bottom_b - top_b);
}

void set_words(test::MapBinding& f, Real amount) {
  Str<100> line1, line2;
  split_words(MONTOESC(amount), line1, line2);
  f.set("LINMNT1", line1.str());
  f.set("LINMNT2", line2.str());
}

// The detail with long texts everywhere and the words of `amount`, alone on its page.
DetailPage long_detail(Real amount, const FontChoice& font, const test::TempDir& dir, const std::string& name) {
  test::MapBinding fields;
  test::fill_long_detail(fields);
  set_words(fields, amount);
  return render(fields, font, dir, name);
}

// Amounts whose words are the widest for their line in one of the faces: the
// longest words of each three-digit group in each position (found by
// measuring every combination of groups), the longest text (454,454,454,454)
// and the longest second line (132,454,454,454).
constexpr Real kLongWordAmounts[] = {490490440,    814814840,    808808490,    480480440,    192454454454, 182454454454,
                                     132454454454, 454454454454, 777777777777, 999999999999, 878878878,    373373373};

// How far pdftotext may place a word's ends from its glyphs' origins.
constexpr double kSlack = 4;

constexpr int kWordsLeft[] = {719, 604}, kWordsTop[] = {1260, 1510}, kWordsIndent = 4;

}  // namespace

TEST(CheckPageFit, WordsOfLongAmountsPrintWholeInsideTheirBoxesInEveryFont) {
  const FontChoice fonts[] = {{}, {"Arial", 10, 0}, {"Tahoma", 11, 700}, {"Garamond", 12, 0}};
  test::TempDir dir;
  FontLibrary& library = FontLibrary::shared();
  for (const FontChoice& font : fonts) {
    const Long asked = Long(std::lround((font.face ? double(font.size) : 10.0) * 1000.0 / 72.0));
    for (const Real amount : kLongWordAmounts) {
      SCOPED_TRACE(describe(font) + ", amount " + std::to_string(Long(amount)));
      const DetailPage page = long_detail(amount, font, dir, "words");
      std::vector<const test::WmfText*> lines;
      for (int i = 0; i < 2; ++i)
        if (const test::WmfText* t = text_at(page.wmf, kWordsLeft[i], kWordsTop[i])) lines.push_back(t);
      ASSERT_FALSE(lines.empty());
      // The page copy keeps every word, each whole on one line.
      EXPECT_EQ(lines[0]->text + (lines.size() > 1 ? " " + lines[1]->text : ""), MONTOESC(amount));
      // Both lines share one height, no larger than asked, the largest at which both fit.
      const Long height = -lines[0]->font.height;
      EXPECT_EQ(lines.back()->font.height, lines[0]->font.height);
      EXPECT_LE(height, asked);
      auto fit_at = [&](Long h) {
        for (const test::WmfText* t : lines)
          if (library.whole_text_width(recorded_font(*t, h), t->text) > t->clip_right - t->clip_left - kWordsIndent ||
              library.metrics(recorded_font(*t, h)).height > t->clip_bottom - t->clip_top)
            return false;
        return true;
      };
      EXPECT_TRUE(fit_at(height));
      if (height < asked) {
        EXPECT_FALSE(fit_at(height + 1));
      }
      // The PDF draws the whole words inside the boxes.
      if (!test::have_pdftotext()) continue;
      const std::vector<test::PdfWord> words = test::pdf_words(page.pdf);
      for (const test::WmfText* line : lines) {
        std::string drawn;
        double right = 0;
        for (const test::PdfWord& w : words) {
          const double middle = (w.top + w.bottom) / 2;
          if (middle < line->clip_top || middle > line->clip_bottom) continue;
          drawn += (drawn.empty() ? "" : " ") + w.text;
          right = std::max(right, w.right);
          EXPECT_GE(w.left, line->clip_left) << w.text;
        }
        EXPECT_EQ(drawn, to_utf8(line->text));
        EXPECT_LE(right, line->clip_right) << drawn;
      }
    }
  }
}

TEST(CheckPageFit, NoTextDrawnInThePdfIsWiderThanItsBox) {
  if (!test::have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  const FontChoice fonts[] = {{}, {"Arial", 10, 0}, {"Times New Roman", 12, 700}};
  test::TempDir dir;
  for (const FontChoice& font : fonts) {
    SCOPED_TRACE(describe(font));
    const DetailPage page = long_detail(777777777777, font, dir, "widths");
    const std::vector<test::PdfWord> words = test::pdf_words(page.pdf);
    ASSERT_GT(words.size(), 100u);
    // Each word lies inside the box of the text it starts in: the one on its
    // line whose box begins last at or before the word. A word may run on
    // into the text after it where pdftotext finds no gap between the two (a
    // caption and its value): it then ends in the box of that text, and the
    // box it starts in ends where that text starts.
    auto box_at = [&](const test::PdfWord& w, double x) {
      const double middle = (w.top + w.bottom) / 2;
      const test::WmfText* box = nullptr;
      for (const auto& t : page.wmf.texts)
        if (middle >= t.clip_top && middle <= t.clip_bottom && t.clip_left <= x + kSlack &&
            (!box || t.clip_left > box->clip_left))
          box = &t;
      return box;
    };
    for (const test::PdfWord& w : words) {
      const test::WmfText* first = box_at(w, w.left);
      const test::WmfText* last = box_at(w, w.right - kSlack);
      ASSERT_TRUE(first && last) << w.text;
      EXPECT_LE(w.right, last->clip_right + kSlack) << w.text << " in the box of \"" << last->text << "\"";
      if (first != last) {
        EXPECT_LE(first->clip_right, last->x) << w.text << " runs from \"" << first->text << "\"";
      }
    }
    // No two words of a line overlap.
    for (const test::PdfWord& a : words)
      for (const test::PdfWord& b : words)
        if (&a != &b && on_one_line(int(a.top), int(a.bottom), int(b.top), int(b.bottom)) && a.left <= b.left) {
          EXPECT_LE(a.right, b.left + kSlack) << a.text << " runs into " << b.text;
        }
    // The payee, longer than its picture's 65 characters, shows those 65
    // whole with the closing guard directly after them.
    const test::WmfText* payee = text_at(page.wmf, 1448, 948);
    ASSERT_TRUE(payee);
    std::string drawn;
    for (const test::PdfWord& w : words)
      if ((w.top + w.bottom) / 2 >= payee->clip_top && (w.top + w.bottom) / 2 <= payee->clip_bottom)
        drawn += (drawn.empty() ? "" : " ") + w.text;
    EXPECT_EQ(to_cp1252(drawn), payee->text);
    EXPECT_EQ(payee->text, "*** COMERCIALIZADORA INTERNACIONAL DE PRODUCTOS AGROINDUSTRIALES Y CO***");
  }
}

TEST(CheckPageFit, ValuesEndAtTheirRightEdgeAndOverlapNoOtherBoxInAnyFont) {
  const FontChoice fonts[] = {{}, {"Arial", 10, 400}, {"Times New Roman", 12, 700}, {"Tahoma", 8, 0}};
  test::TempDir dir;
  FontLibrary& library = FontLibrary::shared();
  std::vector<int> designed_ends;  // where each value ends under the designed fonts, in page order
  for (const FontChoice& font : fonts) {
    SCOPED_TRACE(describe(font));
    const DetailPage page = long_detail(1001, font, dir, "values");
    std::vector<int> ends;
    for (const test::WmfText& v : page.wmf.texts) {
      if (v.clip_top < 4740 || (v.align & 0x0006u) != 2u) continue;  // the values of the accounting lines
      ends.push_back(v.x);
      const std::string digits(left_trim(v.text));
      const double start = v.x - library.text_width(recorded_font(v, -v.font.height), digits);
      for (const test::WmfText& o : page.wmf.texts) {
        if (&o == &v || !on_one_line(v.clip_top, v.clip_bottom, o.clip_top, o.clip_bottom)) continue;
        EXPECT_TRUE(o.clip_right <= start || o.clip_left >= v.x)
            << digits << " from " << start << " to " << v.x << " overlaps the box of \"" << o.text << "\" from "
            << o.clip_left << " to " << o.clip_right;
        // A left-aligned text starts at its box's left edge.
        if ((o.align & 0x0006u) == 0u) {
          EXPECT_EQ(o.x, o.clip_left) << o.text;
        }
      }
    }
    ASSERT_EQ(ends.size(), 18u);
    if (designed_ends.empty()) designed_ends = ends;
    EXPECT_EQ(ends, designed_ends);
  }
}
