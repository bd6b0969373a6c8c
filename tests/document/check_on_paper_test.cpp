// The check and voucher as the PDF prints them, at the designed fonts and at
// large and wide --font faces, with long payees of wide and narrow letters and
// the largest amounts: every text inside its box, no two texts over one
// another, the payee whole or closed by its guard, every value read exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "data/cp1252.hpp"
#include "document/check_fields.hpp"
#include "document/check_report_layout.hpp"
#include "orders/payee.hpp"
#include "platform/report/font_library.hpp"
#include "platform/report/pictures.hpp"
#include "platform/report/report_engine.hpp"
#include "platform/report/text_fitting.hpp"
#include "services/montoesc.hpp"
#include "support/long_detail.hpp"
#include "support/map_binding.hpp"
#include "support/pdf_words.hpp"
#include "support/temp_dir.hpp"
#include "support/wmf_reader.hpp"

using namespace pgw52;

namespace {

struct FontChoice {
  const char* face = nullptr;  // none: the designed fonts
  Long size = 0;
  Long weight = 0;
};

constexpr FontChoice kFonts[] = {
    {}, {"Courier New", 20, 400}, {"Courier New", 16, 700}, {"Tahoma", 14, 400}, {"DejaVu Sans", 11, 400}};

// A name of `n` characters from `letters`, a blank after every eighth.
std::string name_of(std::size_t n, const std::string& letters) {
  std::string out;
  for (std::size_t i = 0; out.size() < n; ++i) out += (i % 9 == 8) ? ' ' : letters[i % letters.size()];
  return out;
}

struct Payment {
  std::string payee;
  Real amount = 0;       // of the check
  Real large_value = 0;  // of the odd accounting lines; the even ones carry 123.45
};

std::vector<Payment> payments() {
  std::vector<Payment> out;
  const Real amounts[] = {999999999999, 5111111111, 1000000000};
  const Real values[] = {999999999999.99, 1000000000, 5111111111.11};
  int i = 0;
  for (const std::size_t n : {10u, 40u, 65u})
    for (const char* letters : {"MWMWWM", "ILTIJI"}) {
      out.push_back({name_of(n, letters), amounts[i % 3], values[i % 3]});
      ++i;
    }
  return out;
}

test::MapBinding fields_of(const Payment& p) {
  test::MapBinding f;
  test::fill_long_detail(f);
  Str<18> figures;
  guard_figures(p.amount, figures);
  f.set("VLRNET", figures.str());
  Str<100> line1, line2;
  split_words(MONTOESC(p.amount), line1, line2);
  f.set("LINMNT1", line1.str());
  f.set("LINMNT2", line2.str());
  f.set("LOC:RAZONSOCIAL", payee_line(p.payee));
  f.set("LOC:DSC_TERCERO", p.payee);
  f.set("LOC:BENEFICIARIO", p.payee);
  for (int i = 1; i <= 18; ++i)
    f.set_number("LOC:VR_CUENTA[" + std::to_string(i) + "]", i % 2 ? p.large_value : 123.45);
  return f;
}

// How far pdftotext may place a word's ends from its glyphs' origins.
constexpr double kSlack = 4;

bool is_money(const ControlSpec& c) {
  return c.field == "VLRNET" || c.field.starts_with("LINMNT") || c.field.starts_with("LOC:VR_CUENTA");
}

std::string collapsed(std::string_view text) {
  std::string out;
  for (char ch : left_trim(clip(text)))
    if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
  return out;
}

FontSpec recorded_font(const test::WmfText& t) {
  return FontSpec{FontLibrary::free_family(t.font.face), -t.font.height * 72.0 / 1000.0, t.font.weight};
}

// The font at the floor of its asked size, where a text that does not fit is
// first cut.
FontSpec at_floor(FontSpec font, double asked) {
  font.size = std::ceil(points_to_units(floor_points(asked)) - 1e-9) * 72.0 / 1000.0;
  return font;
}

}  // namespace

TEST(CheckOnPaper, EveryTextInItsBoxNoneOverAnotherAndEveryValueReadsExactly) {
  if (!test::have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  const ReportLayout& layout = check_report_layout();
  FontLibrary& library = FontLibrary::shared();
  test::TempDir dir;
  bool read_whole_at_65 = false, cut_payee = false;  // both ways of the payee are met
  for (const FontChoice& font : kFonts) {
    for (const Payment& payment : payments()) {
      SCOPED_TRACE(std::string(font.face ? font.face : "designed") + " " + std::to_string(font.size) + " " +
                   std::to_string(font.weight) + ", payee " + payment.payee + ", amount " +
                   std::to_string((long long)payment.amount));
      const test::MapBinding fields = fields_of(payment);
      ReportEngine engine(layout, fields, dir.file("pages"));
      engine.open();
      if (font.face) engine.set_font_all(font.face, font.size, -1, font.weight);
      const std::string wmf_path = dir.file("detail.wmf"), pdf_path = dir.file("detail.pdf");
      engine.render_detail_alone(wmf_path, pdf_path);
      const test::WmfPage page = test::read_wmf(wmf_path);
      const std::vector<test::PdfWord> words = test::pdf_words(pdf_path);

      // Each PDF word belongs to a text whose box holds its middle: one that
      // holds the word, the one beginning last where two boxes share the point.
      std::map<const test::WmfText*, std::vector<const test::PdfWord*>> placed;
      for (const test::PdfWord& w : words) {
        const double x = (w.left + w.right) / 2, y = (w.top + w.bottom) / 2;
        const std::string word = to_cp1252(w.text);
        const test::WmfText* box = nullptr;
        auto better = [&](const test::WmfText& t) {
          if (!box) return true;
          const bool holds = t.text.find(word) != std::string::npos;
          if (holds != (box->text.find(word) != std::string::npos)) return holds;
          return t.clip_left > box->clip_left;
        };
        for (const auto& t : page.texts)
          if (x >= t.clip_left && x <= t.clip_right && y >= t.clip_top && y <= t.clip_bottom && better(t)) box = &t;
        ASSERT_TRUE(box) << "\"" << w.text << "\" lies in no box";
        EXPECT_GE(w.left, box->clip_left - kSlack) << w.text;
        EXPECT_LE(w.right, box->clip_right + kSlack) << w.text << " in the box of \"" << box->text << "\"";
        placed[box].push_back(&w);
      }
      std::map<const test::WmfText*, std::string> drawn;  // the words of each text, read from left to right
      for (auto& [box, in_box] : placed) {
        std::sort(in_box.begin(), in_box.end(),
                  [](const test::PdfWord* a, const test::PdfWord* b) { return a->left < b->left; });
        for (const test::PdfWord* w : in_box) drawn[box] += (drawn[box].empty() ? "" : " ") + to_cp1252(w->text);
      }
      // No two words of a line drawn over one another.
      for (const test::PdfWord& a : words)
        for (const test::PdfWord& b : words) {
          if (&a == &b || a.left > b.left) continue;
          const double shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
          if (2 * shared < std::min(a.bottom - a.top, b.bottom - b.top)) continue;
          EXPECT_LE(a.right, b.left + kSlack) << a.text << " runs into " << b.text;
        }

      std::vector<int> value_heights;
      for (const ControlSpec& c : layout.controls) {
        const test::WmfText* t = nullptr;
        for (const auto& candidate : page.texts)
          if (candidate.clip_left == c.x && candidate.clip_top == c.y) t = &candidate;
        if (!t) continue;  // blank
        SCOPED_TRACE(c.field.empty() ? c.caption : c.field);
        // The PDF reads what the page copy records, and the size the copy
        // records lets the text fit its box, below as well.
        EXPECT_EQ(drawn[t], collapsed(t->text));
        const FontSpec used = recorded_font(*t);
        const double room = t->clip_right - t->clip_left - c.indent;
        EXPECT_LE(library.whole_text_width(used, left_trim(t->text)), room + 0.5) << t->text;
        if (c.height != kAutoSize) {
          EXPECT_LE(library.metrics(used).height, double(c.height)) << t->text;
        }
        const double asked = font.face ? double(font.size) : c.font.size;
        const std::string full =
            c.field.empty() ? c.caption
                            : std::string(clip(format_picture(parse_picture(c.picture), fields.value(c.field))));
        if (c.guard) {
          // The payee: whole between its guards, or, only where even the
          // floor's size cannot hold it, cut and closed by its guards.
          const std::string whole = "*** " + payment.payee + " ***";
          if (t->text.starts_with(whole)) {
            EXPECT_EQ(t->text.find_first_not_of('*', whole.size()), std::string::npos) << t->text;
            if (payment.payee.size() == 65) read_whole_at_65 = true;
          } else {
            cut_payee = true;
            ASSERT_GT(t->text.size(), 7u);
            ASSERT_TRUE(t->text.ends_with("***")) << t->text;
            EXPECT_NE(t->text[t->text.size() - 4], ' ') << t->text;
            const std::string shown = t->text.substr(4, t->text.size() - 7);
            EXPECT_TRUE(payment.payee.starts_with(shown)) << t->text;
            EXPECT_LE(used.size, at_floor(used, asked).size + 1e-9) << t->text;
            EXPECT_GT(library.whole_text_width(at_floor(used, asked), whole), room) << t->text;
          }
        } else if (is_money(c) || c.align == Align::right ||
                   (!c.field.empty() && parse_picture(c.picture).kind == Picture::Kind::number)) {
          // Money and figures are never cut.
          EXPECT_EQ(collapsed(t->text), collapsed(full));
          if (c.field.starts_with("LOC:VR_CUENTA")) value_heights.push_back(t->font.height);
        } else if (t->text != full) {
          // Any other text is cut only at its floor.
          EXPECT_TRUE(full.starts_with(t->text)) << t->text;
          EXPECT_LE(used.size, at_floor(used, asked).size + 1e-9) << t->text;
          EXPECT_GT(library.whole_text_width(at_floor(used, asked), full), room) << t->text;
        }
        EXPECT_LE(-t->font.height, std::lround(points_to_units(asked))) << t->text;
      }
      // The voucher's values read alike, in one size.
      ASSERT_EQ(value_heights.size(), 18u);
      EXPECT_EQ(std::count(value_heights.begin(), value_heights.end(), value_heights.front()), 18);
      // The values of a thousand million and more are shown in full.
      const test::WmfText* first_value = nullptr;
      for (const auto& t : page.texts)
        if (t.clip_left == 3104 && t.clip_top == 4740) first_value = &t;
      ASSERT_TRUE(first_value);
      EXPECT_EQ(std::string(left_trim(first_value->text)), payment.large_value >= 999999999999 ? "999,999,999,999.99"
                                                           : payment.large_value >= 5e9        ? "5,111,111,111.11"
                                                                                               : "1,000,000,000.00");
    }
  }
  EXPECT_TRUE(read_whole_at_65);
  EXPECT_TRUE(cut_payee);
}
