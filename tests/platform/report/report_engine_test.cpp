/*
 * Drives ReportEngine through whole print runs and inspects the files it leaves behind. A small
 * layout and a map of field values go into an engine, which is opened, attached to a queue of page
 * names where a test needs one, and told to print details; ending a page or closing the engine
 * finishes the last page. The metafiles are then read back to see where each text landed, and the
 * PDF and PNG output is examined with poppler's tools and cairo. Field values must be set before
 * each print call, since the same binding serves every detail.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "support/map_binding.hpp"
#include "platform/report/report_engine.hpp"
#include "support/wmf_reader.hpp"

using namespace pgw52;
namespace fs = std::filesystem;

namespace {

using test::MapBinding;

// Removes what an earlier run left and returns the path without creating it, so the engine has to
// make the folder itself. The process id keeps test processes running at the same time apart.
fs::path fresh_folder(const std::string& name) {
  const fs::path p = fs::temp_directory_path() / ("pgw52_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(p);
  return p;
}

// A detail as high as a check's, a 52-high group footer, and two controls:
// the detail's identity at y 10 and a caption at y 6000.
ReportLayout small_layout() {
  ReportLayout r;
  r.name = "TEST";
  r.paper_width = 8500;
  r.paper_height = 14000;
  r.area_height = 14000;
  r.font = {"Tahoma", 9, 400};
  r.break_field = "GRP";
  // The pagination figures rest on these heights. Two details take 13854 of the 14000, and the 146
  // left hold footers of 52 but no third detail; on a landscape page of 8500 only one detail fits.
  r.bands = {{BandKind::detail, 6927}, {BandKind::group_footer, 52}};
  ControlSpec id;
  id.x = 100;
  id.y = 10;
  id.picture = "s10";
  id.field = "ID";
  ControlSpec caption;
  caption.x = 200;
  caption.y = 6000;
  caption.caption = "Valor";
  caption.font = {"Arial", 14, 700};  // room for the caption in the override's font
  // The identity comes first because some tests take the first text of a page or notice to be it.
  r.controls = {id, caption};
  return r;
}

// Pages count from 1; the offset is the top of the detail's band, in thousandths of an inch from
// the top of the page.
struct Placed {
  std::size_t page;
  int offset;
  bool operator==(const Placed&) const = default;
};

// Where each detail's identity text landed: page number and offset of its band.
std::map<std::string, Placed> detail_places(const std::vector<std::string>& queue) {
  std::map<std::string, Placed> out;
  // The caption is alike on every detail and tells nothing, so it is skipped. The identity sits 10
  // below the top of its band: a clip_top of 6937 gives offset 6927. Identities must differ, as a
  // repeated one would keep only its last place.
  for (std::size_t i = 0; i < queue.size(); ++i)
    for (const auto& t : test::read_wmf(queue[i]).texts)
      if (t.text != "Valor") out[t.text] = {i + 1, t.clip_top - 10};
  return out;
}

// Returns what the command wrote to standard output, and an empty string when it could not be
// started; its exit status is not looked at.
std::string run_command(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The shell's "command -v" prints something only for a command it can find, so empty output means
// the tool is absent.
bool have(const char* tool) { return !run_command(std::string("command -v ") + tool).empty(); }

// The page count that poppler's pdfinfo reads from a PDF file; -1 without pdfinfo.
int pdf_pages(const std::string& pdf) {
  if (!have("pdfinfo")) return -1;
  const std::string info = run_command("pdfinfo '" + pdf + "'");
  const auto at = info.find("Pages:");
  // Skips the six characters of "Pages:"; stoi passes over the blanks before the number. Output
  // without that label gives 0, which stays distinct from the -1 for a missing tool.
  return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

}  // namespace

TEST(ReportEngine, PaginatesDetailsAndGroupFooters) {
  struct Case {
    const char* name;
    bool landscape;
    std::vector<std::string> groups;
    std::vector<Placed> places;
    Long page_height;
  };
  // In "groups change", D1 ends at 6927 and A's footer at 6979, where D2 starts. D2 ends at 13906
  // and B's footer at 13958, so D3 opens page 2 at 0. Empty and blank group values count as the
  // same group, hence no footer between them.
  const Case cases[] = {
      {"same group", false, {"A", "A", "A"}, {{1, 0}, {1, 6927}, {2, 0}}, 14000},
      {"blank groups", false, {"", " ", ""}, {{1, 0}, {1, 6927}, {2, 0}}, 14000},
      {"groups change", false, {"A", "B", "C"}, {{1, 0}, {1, 6979}, {2, 0}}, 14000},
      {"back to a group", false, {"A", "A", "B", "A"}, {{1, 0}, {1, 6927}, {2, 0}, {2, 6979}}, 14000},
      {"landscape", true, {"A", "A", "B"}, {{1, 0}, {2, 0}, {3, 0}}, 8500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportLayout layout = small_layout();
    MapBinding fields;
    ReportEngine engine(layout, fields, fresh_folder("paginate").string());
    std::vector<std::string> queue;
    engine.open();
    // The page height becomes the layout's 8500 width, so a detail of 6927 leaves 1573 and the
    // next one needs a new page.
    if (c.landscape) engine.set_landscape();
    engine.attach(queue);
    for (std::size_t i = 0; i < c.groups.size(); ++i) {
      fields.set("ID", "D" + std::to_string(i + 1));
      fields.set("GRP", c.groups[i]);
      engine.print_detail();
    }
    engine.end_page();
    engine.end_page();  // nothing left: no empty page
    const auto places = detail_places(queue);
    // Stops here if a detail is missing, since the lookups below would throw on an absent
    // identity.
    ASSERT_EQ(places.size(), c.groups.size());
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      const Placed got = places.at("D" + std::to_string(i + 1));
      EXPECT_EQ(got, c.places[i]) << "detail " << i + 1 << " on page " << got.page << " at " << got.offset;
    }
    // The last detail's page is also the last page: no footer or repeated end_page adds another.
    EXPECT_EQ(queue.size(), c.places.back().page);
    EXPECT_EQ(test::read_wmf(queue[0]).bottom, c.page_height);
  }
}

TEST(ReportEngine, ListsEachFinishedPageFileInOrder) {
  const ReportLayout layout = small_layout();
  MapBinding fields;
  const fs::path dir = fresh_folder("queue");
  ReportEngine engine(layout, fields, dir.string());
  std::vector<std::string> queue;
  engine.open();
  engine.attach(queue);
  for (int i = 1; i <= 5; ++i) {
    fields.set("ID", "D" + std::to_string(i));
    engine.print_detail();
  }
  EXPECT_EQ(queue.size(), 2u);  // the third page is still being filled
  engine.close();               // ends it
  ASSERT_EQ(queue.size(), 3u);
  for (std::size_t i = 0; i < queue.size(); ++i) {
    EXPECT_TRUE(fs::path(queue[i]).is_absolute());
    // The queue counts from 0 and page_file from 1.
    EXPECT_EQ(queue[i], engine.page_file(i + 1));
    EXPECT_TRUE(fs::exists(queue[i]));
  }
  EXPECT_EQ(test::read_wmf(queue[2]).texts.size(), 2u);  // D5 and its caption
  EXPECT_THROW(engine.print_detail(), std::logic_error);
}

// Named pages are written once, where they end; a page that cannot take its
// name goes to the page folder, and a name given as "" means the folder's own.
TEST(ReportEngine, PagesNamedElsewhereAreWrittenThereOnceOrElseInThePageFolder) {
  const ReportLayout layout = small_layout();
  MapBinding fields;
  const fs::path dir = fresh_folder("named"), out = dir / "salida";
  fs::create_directories(out / "c002.wmf");  // a folder holds the second name
  ReportEngine engine(layout, fields, (dir / "paginas").string());
  std::vector<std::string> queue;
  std::vector<std::string> names = {(out / "c001.wmf").string(), (out / "c002.wmf").string(), ""};
  engine.open();
  engine.attach(queue);
  // The engine asks by page number, counted from 1. Five details at two to a page make three
  // pages, one for each name; asking for a fourth would throw from at().
  engine.name_pages([&](std::size_t number) { return names.at(number - 1); });
  for (int i = 1; i <= 5; ++i) {
    fields.set("ID", "D" + std::to_string(i));
    engine.print_detail();
  }
  engine.close();
  // The queue tells where each page really went, not the name it was offered.
  EXPECT_EQ(queue, (std::vector<std::string>{names[0], engine.page_file(2), engine.page_file(3)}));
  EXPECT_EQ(test::read_wmf(names[0]).texts.size(), 4u);  // D1, D2 and their captions
  EXPECT_FALSE(fs::exists(engine.page_file(1)));         // written once, not in the page folder too
  EXPECT_EQ(test::read_wmf(engine.page_file(2)).texts.size(), 4u);
  EXPECT_TRUE(fs::is_directory(names[1]));
  // The two entries are the written c001.wmf and the folder c002.wmf, so a temporary file left by
  // the failed page would show up as a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);  // nothing half-written
  fs::remove_all(dir);
}

TEST(ReportEngine, FontOverrideReplacesTheFontOfEveryControl) {
  const ReportLayout layout = small_layout();
  MapBinding fields;
  fields.set("ID", "D1");
  ReportEngine engine(layout, fields, fresh_folder("font").string());
  std::vector<std::string> queue;
  engine.open();
  // The face is padded with blanks that must not reach the metafile, and the last argument carries
  // the weight and the italic flag together.
  engine.set_font_all("Times New Roman   ", 12, 0x00FF0000, 700 | kFontStyleItalic);
  engine.attach(queue);
  engine.print_detail();
  engine.end_page();
  const auto texts = test::read_wmf(queue.at(0)).texts;
  // Both texts count: one used the layout's font and the other a font of its own, and the override
  // must replace either.
  ASSERT_EQ(texts.size(), 2u);
  for (const auto& t : texts) {
    EXPECT_EQ(t.font.face, "Times New Roman") << t.text;
    // 12 points are 12/72 of an inch, 166.7 thousandths, rounded to 167. In a Windows font a
    // negative height asks for the character height without the internal leading.
    EXPECT_EQ(t.font.height, -167) << t.text;
    EXPECT_EQ(t.font.weight, 700) << t.text;
    EXPECT_TRUE(t.font.italic) << t.text;
    EXPECT_EQ(t.color, 0x00FF0000u) << t.text;
  }
}

TEST(ReportEngine, PdfHoldsEveryFinishedPageAndPngShowsOne) {
  const ReportLayout layout = small_layout();
  MapBinding fields;
  const fs::path dir = fresh_folder("pdf");
  ReportEngine engine(layout, fields, dir.string());
  // No page has been finished yet, so there is nothing to put in a PDF.
  EXPECT_THROW(engine.pages_pdf(), std::runtime_error);
  engine.open();
  for (int i = 1; i <= 3; ++i) {
    fields.set("ID", "D" + std::to_string(i));
    engine.print_detail();
  }
  engine.end_page();
  const std::string pdf = engine.pages_pdf();
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  // Searches the last eight bytes only, which leaves room for a line end after the marker and
  // still catches a file cut short.
  EXPECT_NE(bytes.find("%%EOF", bytes.size() - 8), std::string::npos);
  if (have("pdfinfo")) {
    EXPECT_EQ(pdf_pages(pdf), 2);
  }
  if (have("pdftotext")) {
    const std::string text = run_command("pdftotext '" + pdf + "' -");
    EXPECT_LT(text.find("D1"), text.find("D2"));
    EXPECT_LT(text.find("D2"), text.find("D3"));
  }
  // Asking for the PDF does not end the run. Page 2 was ended with D3 alone on it, so D4 starts
  // page 3 and the next PDF must include it.
  fields.set("ID", "D4");
  engine.print_detail();
  engine.end_page();
  if (have("pdfinfo")) {
    EXPECT_EQ(pdf_pages(engine.pages_pdf()), 3);
  }

  const std::string png = (dir / "one.png").string();
  engine.render_pdf_png(2, "", png, 100);
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  // 8500 and 14000 thousandths of an inch at 100 dots per inch are 850 by 1400 pixels.
  EXPECT_EQ(cairo_image_surface_get_width(image), 850);
  EXPECT_EQ(cairo_image_surface_get_height(image), 1400);
  // D3 stands at (100, 10): its pixels lie inside the first tenth of an inch
  // below and right of that point; the paper far from any text is white.
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // Counts the pixels with a dark colour byte in a box whose right and bottom edges are excluded.
  // Each pixel takes four bytes, and rows are reached by the stride because cairo may pad them.
  auto dark = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += data[y * stride + x * 4 + 1] < 128;
    return n;
  };
  EXPECT_GT(dark(10, 1, 30, 3 + 14), 10);
  EXPECT_EQ(dark(400, 300, 800, 500), 0);
  cairo_surface_destroy(image);
  EXPECT_THROW(engine.render_pdf_png(4, "", png), std::out_of_range);
}

TEST(ReportEngine, PagesNobodyWillDrawKeepOnlyTheirMetafiles) {
  const ReportLayout layout = small_layout();
  MapBinding fields;
  const fs::path dir = fresh_folder("undrawn");
  ReportEngine engine(layout, fields, dir.string());
  std::vector<std::string> queue;
  // Set before opening, so that it holds from the first page on.
  engine.keep_pages_for_drawing(false);
  engine.open();
  engine.attach(queue);
  for (int i = 1; i <= 3; ++i) {
    fields.set("ID", "D" + std::to_string(i));
    engine.print_detail();
  }
  engine.close();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(test::read_wmf(queue[1]).texts.front().text, "D3");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename().string());
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"page0001.wmf", "page0002.wmf"}));
  // A logic_error here, where an engine that keeps its pages but has none yet throws a
  // runtime_error.
  EXPECT_THROW(engine.pages_pdf(), std::logic_error);
  EXPECT_THROW(engine.page_image(1, 100), std::logic_error);
}

TEST(ReportEngine, DetailAloneTakesNoPartInThePagination) {
  const ReportLayout layout = small_layout();
  MapBinding fields;
  const fs::path dir = fresh_folder("alone");
  ReportEngine engine(layout, fields, dir.string());
  std::vector<std::string> queue;
  engine.open();
  engine.attach(queue);
  fields.set("ID", "D1");
  fields.set("GRP", "A");
  engine.print_detail();
  fields.set("ID", "NOTICE");
  fields.set("GRP", "B");
  // The notice has another group on purpose. Were it counted, D2 would follow a group change or
  // find its room taken; at 6927 on page 1 it stands directly below D1.
  engine.render_detail_alone((dir / "notice.wmf").string(), (dir / "notice.pdf").string());
  fields.set("ID", "D2");
  fields.set("GRP", "A");
  engine.print_detail();  // same group as D1: no footer
  engine.end_page();
  EXPECT_EQ(detail_places(queue).at("D2"), (Placed{1, 6927}));
  const auto notice = test::read_wmf((dir / "notice.wmf").string()).texts;
  ASSERT_EQ(notice.size(), 2u);
  EXPECT_EQ(notice[0].text, "NOTICE");
  EXPECT_EQ(notice[0].clip_top, 10);
  EXPECT_GT(fs::file_size(dir / "notice.pdf"), 0u);
}

TEST(ReportEngine, BadLayoutOrFolderGivesOneClearMessage) {
  MapBinding fields;
  ReportLayout bad = small_layout();
  bad.controls[0].picture = "q9";
  ReportEngine engine(bad, fields, fresh_folder("bad").string());
  try {
    engine.open();
    FAIL() << "opened a layout with an unknown picture";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("\"q9\""), std::string::npos) << e.what();
    // The message must name the control's field as well as the picture, so that the faulty control
    // can be found in a layout.
    EXPECT_NE(std::string(e.what()).find("ID"), std::string::npos) << e.what();
  }
  // A failed open leaves the engine unopened, and printing is refused.
  EXPECT_THROW(engine.print_detail(), std::logic_error);

  const fs::path file = fresh_folder("not_a_folder");
  // The unnamed stream closes at the end of this statement, so a plain file already stands where
  // the page folder should go.
  std::ofstream(file.string()) << "x";
  const ReportLayout layout = small_layout();
  ReportEngine on_file(layout, fields, file.string());
  EXPECT_THROW(on_file.open(), std::runtime_error);
  fs::remove(file);

  // A path this long is refused as an invalid argument, unlike the file in the folder's place,
  // which is a runtime error.
  const fs::path deep = fresh_folder("deep") / std::string(240, 'x');
  ReportEngine too_long(layout, fields, deep.string());
  EXPECT_THROW(too_long.open(), std::invalid_argument);
}
