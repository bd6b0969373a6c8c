#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <iterator>
#include <tuple>

#include "support/map_binding.hpp"
#include "document/check_fields.hpp"
#include "document/check_report_layout.hpp"
#include "orders/payee.hpp"
#include "platform/report/font_library.hpp"
#include "platform/report/pictures.hpp"
#include "platform/report/report_engine.hpp"
#include "services/montoesc.hpp"
#include "support/wmf_reader.hpp"

using namespace pgw52;
namespace fs = std::filesystem;

namespace {

using test::MapBinding;

// Array elements are bound under names counted from 1: idx("LOC:TIPO", 3) gives "LOC:TIPO[3]".
std::string idx(const char* field, int i) { return std::string(field) + "[" + std::to_string(i) + "]"; }

const std::string kLongName = "DISTRIBUIDORA NACIONAL DE SUMINISTROS INDUSTRIALES LTDA";  // 55 characters

// The fields of one committed order as the run fills them; `global` clears
// the payment order's user, observations and group as a global order does.
void fill_order(MapBinding& f, int n, const std::string& group, bool global) {
  const std::string s = std::to_string(n);
  // An amount whose words are set smaller to fit their two lines.
  const Real amount = 814814840 + n;
  Str<100> line1, line2;
  Str<18> figures;
  split_words(MONTOESC(amount), line1, line2);
  guard_figures(amount, figures);
  f.set("VLRNET", figures.str());
  f.set("LINMNT1", line1.str());
  f.set("LINMNT2", line2.str());
  f.set("RPT:ANOPAG", "2026 ");
  f.set("RPT:MESPAG", "3 ");
  f.set("RPT:DIAPAG", "5 ");
  f.set("LOC:RAZONSOCIAL", payee_line(kLongName));
  f.set("LOC:DSC_TERCERO", kLongName);
  f.set("LOC:BENEFICIARIO", "OTRO BENEFICIARIO " + s);
  f.set("LOC:CUENTA_PRO", "AHORROS 123-456789-0" + s);
  f.set("LOC:BCO_DESCRIPCION", "BANCO DE LA REPUBLICA DE OCCIDENTE");
  f.set("LOC:N_CBTE", "CE-00" + s);
  f.set("LOC:N_CHEQUE", "77100" + s);
  f.set("LOC:CBTE_CNT", "CC-2026-0" + s);
  for (int i = 1; i <= 20; ++i) {
    f.set(idx("LOC:CUENTA", i), "2205" + std::to_string(i * 100 + n));
    f.set(idx("LOC:DCS_CUE", i), "PROVEEDORES NACIONALES CUENTA " + std::to_string(i));  // more than 25
    f.set_number(idx("LOC:VR_CUENTA", i), i == 2 ? 0 : 1000.5 * i + n);
    f.set(idx("LOC:TIPO", i), i % 2 ? "DB" : "CR");
  }
  for (int i = 1; i <= 4; ++i) f.set(idx("LOC:DESCRIPCION2", i), "PAGO FACTURA LINEA " + std::to_string(i));
  for (int i = 1; i <= 3; ++i) f.set(idx("LOC:OBSERVACIONES", i), global ? "" : "OBSERVACION " + std::to_string(i));
  f.set("PRO:NIT", "900123456-" + s);
  f.set("CIGD:CTA_BCO", "0012-3456-" + s);
  f.set("CIG:USUARIO", global ? "" : "OPERADOR_DE_PAGOS");
  f.set("CIG:GRUPO", global ? "" : group);
}

// What the tests compare of one drawn text.
struct Drawn {
  std::string text;
  int left, top, right, bottom;  // right and bottom -1 for auto-sized controls
  std::string face;
  // The height is negative, as font_height gives it, or 0 where the text is fitted to its box and
  // its size is not compared.
  int weight, height;
  // Must cover every member, since set_difference treats two texts as the same when neither sorts
  // before the other. Top and left come first, so failure messages list the texts down the page.
  bool operator<(const Drawn& o) const {
    return std::tie(top, left, text, right, bottom, face, weight, height) <
           std::tie(o.top, o.left, o.text, o.right, o.bottom, o.face, o.weight, o.height);
  }
  bool operator==(const Drawn&) const = default;
};

// Points to thousandths of an inch, the page's unit, negative as Windows fonts give the em height:
// 10 points are 10 * 1000 / 72 = 138.9, so -139.
int font_height(double points) { return -int(std::lround(points * 1000.0 / 72.0)); }

// The texts the page must hold for a detail printed at `offset`.
std::multiset<Drawn> expected_detail(const ReportLayout& layout, const FieldBinding& f, int offset) {
  std::multiset<Drawn> out;
  for (const ControlSpec& c : layout.controls) {
    std::string text = c.field.empty() ? c.caption : format_picture(parse_picture(c.picture), f.value(c.field));
    text = std::string(clip(text));
    if (text.empty()) continue;
    if (c.guard) text.clear();  // the payee's guards and size: TextsAreTheFieldsThroughTheirPictures
    out.insert({text, int(c.x), int(c.y) + offset, c.width == kAutoSize ? -1 : int(c.x + c.width),
                c.height == kAutoSize ? -1 : int(c.y + c.height) + offset, c.font.face, c.font.weight,
                c.fit_group || c.guard ? 0 : font_height(c.font.size)});
  }
  return out;
}

std::multiset<Drawn> drawn_on(const test::WmfPage& page, const std::multiset<Drawn>& expected) {
  std::multiset<Drawn> out;
  for (const auto& t : page.texts) {
    Drawn d{t.text, t.clip_left, t.clip_top, t.clip_right, t.clip_bottom, t.font.face, t.font.weight, t.font.height};
    // Auto sizes come from the font's metrics: compare the fixed sides only;
    // the words take the size at which they fit (CheckPageFit tests it).
    for (const Drawn& e : expected) {
      if (e.left != d.left || e.top != d.top) continue;
      if (e.right == -1) d.right = -1;
      if (e.bottom == -1) d.bottom = -1;
      if (e.height == 0) d.height = 0;
      if (e.text.empty()) d.text.clear();
    }
    out.insert(d);
  }
  return out;
}

// The texts in one set and not the other, for the failure message.
std::string difference(const std::multiset<Drawn>& got, const std::multiset<Drawn>& want) {
  std::string out;
  auto list = [&](const std::multiset<Drawn>& a, const std::multiset<Drawn>& b, const char* what) {
    std::vector<Drawn> d;
    // Needs both ranges sorted by operator<, which the multisets are. Repeats count: a text drawn
    // twice and expected once is listed once.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(d));
    for (const Drawn& x : d)
      out += std::string(what) + " \"" + x.text + "\" at " + std::to_string(x.left) + "," + std::to_string(x.top) +
             " box to " + std::to_string(x.right) + "," + std::to_string(x.bottom) + " " + x.face + " " +
             std::to_string(x.weight) + " " + std::to_string(x.height) + "\n";
  };
  list(got, want, "drawn, not expected:");
  list(want, got, "expected, not drawn:");
  return out;
}

// Matches the corner exactly and returns null when nothing was drawn there, which the tests use to
// check blank fields. The pointer is into the page, which must outlive it.
const test::WmfText* text_at(const test::WmfPage& page, int left, int top) {
  for (const auto& t : page.texts)
    if (t.clip_left == left && t.clip_top == top) return &t;
  return nullptr;
}

// The process id keeps simultaneous runs apart. Tests within one process share the name, so
// whatever an earlier one left is deleted first.
fs::path fresh_folder(const std::string& name) {
  const fs::path p = fs::temp_directory_path() / ("pgw52_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(p);
  return p;
}

// A run of three committed orders: a grouped one, then two global ones.
struct ThreeOrderRun : ::testing::Test {
  const ReportLayout& layout = check_report_layout();
  MapBinding fields;
  std::vector<std::string> queue;
  // The fields as they stood at each print; the shared map is overwritten by the next order.
  std::vector<MapBinding> printed;
  fs::path dir = fresh_folder("check_run");
  // Declared after the layout, the fields and the folder because members are built in declaration
  // order and the engine takes all three.
  ReportEngine engine{layout, fields, dir.string()};

  void SetUp() override {
    engine.open();
    // Attached before the first detail, so that the queue receives the path of every page file.
    engine.attach(queue);
    for (int n = 1; n <= 3; ++n) {
      fill_order(fields, n, "GRUPO-A", n > 1);
      engine.print_detail();
      printed.push_back(fields);
    }
    // The third detail leaves its page partly filled, so the page is ended explicitly before the
    // tests read the queue.
    engine.end_page();
  }
};

}  // namespace

TEST(CheckReportLayout, HoldsItsHundredControlsInOneDetailBand) {
  const ReportLayout& r = check_report_layout();
  EXPECT_EQ(r.paper_width, 8500);
  EXPECT_EQ(r.paper_height, 14000);
  EXPECT_EQ(r.area_height, 14000);
  EXPECT_EQ(r.break_field, "CIG:GRUPO");
  ASSERT_EQ(r.bands.size(), 2u);
  EXPECT_EQ(r.bands[kCheckDetailBand].height, 6927);
  EXPECT_EQ(r.bands[kCheckGroupFooterBand].kind, BandKind::group_footer);
  EXPECT_EQ(r.bands[kCheckGroupFooterBand].height, 52);
  ASSERT_EQ(r.controls.size(), 100u);
  // Captions keep their repeats, so a doubled one fails here. Fields go into a plain set, and the
  // count at the end covers their repeats.
  std::multiset<std::string> captions;
  std::set<std::string> fields;
  for (const ControlSpec& c : r.controls) {
    EXPECT_EQ(c.band, kCheckDetailBand);
    if (c.field.empty())
      captions.insert(c.caption);
    else
      fields.insert(c.field);
  }
  EXPECT_EQ(captions, (std::multiset<std::string>{"Nit:", "Beneficiario:", "Otro Beneficiario:", "Banco Gira:",
                                                  "Cta Bco. Gira :", "Cheque Nro:", "Cuenta Bco. Prov. :",
                                                  "Cbte Contable :", "Cuenta", "Descripci\xf3n", "Valor", "Tipo"}));
  std::set<std::string> expected{
      "VLRNET",          "LINMNT1",         "LINMNT2",          "RPT:ANOPAG",     "RPT:MESPAG",          "RPT:DIAPAG",
      "LOC:RAZONSOCIAL", "LOC:DSC_TERCERO", "LOC:BENEFICIARIO", "LOC:CUENTA_PRO", "LOC:BCO_DESCRIPCION", "LOC:N_CBTE",
      "LOC:N_CHEQUE",    "LOC:CBTE_CNT",    "PRO:NIT",          "CIGD:CTA_BCO",   "CIG:USUARIO"};
  for (int i = 1; i <= 18; ++i)
    for (const char* f : {"LOC:CUENTA", "LOC:DCS_CUE", "LOC:VR_CUENTA"}) expected.insert(idx(f, i));
  for (int i = 1; i <= 9; ++i) expected.insert(idx("LOC:TIPO", i));
  for (int i = 1; i <= 3; ++i) expected.insert(idx("LOC:DESCRIPCION2", i));
  for (int i = 1; i <= 2; ++i) expected.insert(idx("LOC:OBSERVACIONES", i));
  EXPECT_EQ(fields, expected);
  // 17 single fields + 18 * 3 + 9 + 3 + 2 = 85 different names, and the three date fields a second
  // time make 88; with the 12 captions that is 100.
  EXPECT_EQ(r.controls.size() - captions.size(), 88u);  // the date fields appear twice
}

TEST_F(ThreeOrderRun, GivesTwoPagesWithEveryFieldInItsPlace) {
  // Two details and the footer take 6927 + 52 + 6927 = 13906 of the 14000 units of height, so the
  // third needs a new page.
  ASSERT_EQ(queue.size(), 2u);
  const test::WmfPage one = test::read_wmf(queue[0]);
  const test::WmfPage two = test::read_wmf(queue[1]);
  EXPECT_EQ(one.units_per_inch, 1000);
  EXPECT_EQ(one.right, 8500);
  EXPECT_EQ(one.bottom, 14000);

  // Detail 2 follows the group footer (its group changed from "GRUPO-A" to
  // blank); detail 3 is global too, has no footer and starts page 2.
  std::multiset<Drawn> page_one = expected_detail(layout, printed[0], 0);
  page_one.merge(expected_detail(layout, printed[1], 6927 + 52));
  const std::multiset<Drawn> page_two = expected_detail(layout, printed[2], 0);
  // Compared inside EXPECT_TRUE so that a failure prints only the differing texts, not both whole
  // sets.
  EXPECT_TRUE(drawn_on(one, page_one) == page_one) << difference(drawn_on(one, page_one), page_one);
  EXPECT_TRUE(drawn_on(two, page_two) == page_two) << difference(drawn_on(two, page_two), page_two);
  for (const auto& t : one.texts) EXPECT_EQ(t.font.charset, 0) << t.text;
}

TEST_F(ThreeOrderRun, TextsAreTheFieldsThroughTheirPictures) {
  const test::WmfPage page = test::read_wmf(queue[0]);
  auto at = [&](int x, int y) { return text_at(page, x, y); };

  // A payee of 55 characters prints whole between its guards, the closing
  // guard giving up asterisks for it (never fewer than the opening's three).
  ASSERT_TRUE(at(1448, 948));
  const std::string payee = at(1448, 948)->text;
  EXPECT_EQ(payee.substr(0, 63), "*** " + kLongName + " ***");
  EXPECT_EQ(payee.find_first_not_of('*', 63), std::string::npos) << payee;
  EXPECT_LE(-at(1448, 948)->font.height, 153);  // 11 points, or smaller to hold the name whole
  EXPECT_EQ(at(1448, 948)->font.face, "Times New Roman");
  EXPECT_EQ(at(1448, 948)->font.weight, 700);

  // 5 March: day and month without zeros, right-aligned 20 in from their box's right edge.
  ASSERT_TRUE(at(4604, 594) && at(4260, 594));
  EXPECT_EQ(at(4604, 594)->text, " 5");
  EXPECT_EQ(at(4260, 594)->text, " 3");
  EXPECT_EQ(at(4604, 594)->x, 4604 + 229 - 20);
  EXPECT_EQ(at(4604, 594)->align & 0x0006u, 2u);
  EXPECT_EQ(at(2667, 3240)->text, " 5");
  EXPECT_EQ(at(1813, 3240)->text, "2026");

  // Values: grouped with two decimals, a zero value blank.
  ASSERT_TRUE(at(3104, 4740));
  EXPECT_EQ(at(3104, 4740)->text, "       1,001.50");
  EXPECT_EQ(at(3104, 4896), nullptr);
  EXPECT_EQ(at(6479, 4896)->text, "      11,006.50");  // line 11

  // Line 1 shows type and 25 characters of the account name; line 10 neither type nor more than 20.
  EXPECT_EQ(at(4219, 4740)->text, "DB");
  EXPECT_EQ(at(1385, 4740)->text, "PROVEEDORES NACIONALES CU");
  EXPECT_EQ(at(5354, 4740)->text, "PROVEEDORES NACIONAL");
  int texts_in_row_one_right_half = 0;
  for (const auto& t : page.texts) texts_in_row_one_right_half += t.clip_top == 4740 && t.clip_left >= 4448;
  EXPECT_EQ(texts_in_row_one_right_half, 3);

  // Three description lines, two observation lines, the user's first 12 characters.
  EXPECT_EQ(at(417, 4396)->text, "PAGO FACTURA LINEA 3");
  EXPECT_EQ(at(417, 6313)->text, "OBSERVACION 2");
  EXPECT_EQ(at(417, 6469)->text, "OPERADOR_DE_");
  for (const auto& t : page.texts) {
    EXPECT_NE(t.text, "PAGO FACTURA LINEA 4");
    EXPECT_NE(t.text, "OBSERVACION 3");
  }
  // The global order below prints no user and no observations.
  EXPECT_EQ(at(417, 6979 + 6469), nullptr);
  EXPECT_EQ(at(417, 6979 + 6146), nullptr);
  EXPECT_EQ(at(417, 6979 + 4396)->text, "PAGO FACTURA LINEA 3");
}

TEST_F(ThreeOrderRun, AutoSizedBoxesHoldTheirTextsInTheSizesTaken) {
  FontLibrary& fonts = FontLibrary::shared();
  const test::WmfPage page = test::read_wmf(queue[0]);
  int checked = 0;
  for (const ControlSpec& c : layout.controls) {
    if (c.width != kAutoSize && c.height != kAutoSize) continue;
    const test::WmfText* t = text_at(page, int(c.x), int(c.y));
    if (!t) continue;  // blank
    ++checked;
    const FontSpec font{FontLibrary::free_family(t->font.face), -t->font.height * 72.0 / 1000.0, t->font.weight};
    const double width = fonts.text_width(font, t->text);
    const double start = (t->align & 0x0006u) == 2u ? t->x - width : t->x;
    EXPECT_GE(start, t->clip_left - 0.5) << t->text;
    EXPECT_LE(start + width, t->clip_right + 0.5) << t->text;
    EXPECT_GE(t->clip_bottom - t->clip_top, -t->font.height) << t->text;  // a cell holds at least the em
    EXPECT_LE(t->clip_bottom - t->clip_top, -2 * t->font.height) << t->text;
  }
  EXPECT_GE(checked, 60);
}

TEST_F(ThreeOrderRun, PdfAndPngOfThePages) {
  EXPECT_TRUE(fs::exists(engine.pages_pdf()));
  const std::string png = (dir / "page1.png").string();
  engine.render_pdf_png(1, (dir / "page1.pdf").string(), png, 100);
  EXPECT_GT(fs::file_size(png), 10000u);
  EXPECT_GT(fs::file_size(dir / "page1.pdf"), 1000u);
}

TEST_F(ThreeOrderRun, AnOfficeSuiteOpensEveryPageFile) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const fs::path out = dir / "converted";
  for (const std::string& page : queue) {
    const std::string cmd =
        "soffice --headless --convert-to pdf --outdir '" + out.string() + "' '" + page + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << page;
    // The converter keeps the page's file name and changes only the extension. The file is checked
    // as well because a zero exit status alone does not show that one was written.
    const fs::path pdf = out / fs::path(page).filename().replace_extension(".pdf");
    EXPECT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << pdf;
  }
}
