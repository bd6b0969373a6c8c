// Figures and bold as they come out on a rendered PNG page: figures as high
// as capitals in every face, bold visibly heavier than regular.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "platform/report/report_engine.hpp"
#include "support/map_binding.hpp"
#include "support/temp_dir.hpp"

using namespace pgw52;

namespace {

constexpr double kDpi = 300;
constexpr const char* kFaces[] = {"Garamond", "Tahoma", "Times New Roman", "Arial"};
constexpr Long kCell = 700;  // width of the room for one text
constexpr Long kRow = 400;   // height of one row

// Row r of captions: "HHHH", then each figure four times, in one face and weight.
void add_figures_row(ReportLayout& r, int row, const char* face, int weight) {
  const std::string texts[] = {"HHHH", "0000", "1111", "2222", "3333", "4444", "5555", "6666", "7777", "8888", "9999"};
  for (int i = 0; i < 11; ++i) {
    ControlSpec c;
    c.x = 100 + i * kCell;
    c.y = 100 + row * kRow;
    c.caption = texts[i];
    c.font = {face, 11, weight};
    r.controls.push_back(c);
  }
}

struct Ink {
  int top = -1, bottom = -1;  // first and last row with ink
  double amount = 0;          // darkness summed
};

// The ink inside a box of the page given in thousandths of an inch.
Ink ink_in(cairo_surface_t* image, Long left, Long top, Long right, Long bottom) {
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const double k = kDpi / 1000.0;
  Ink ink;
  for (int y = int(top * k); y < int(bottom * k); ++y)
    for (int x = int(left * k); x < int(right * k); ++x) {
      const double dark = (255 - data[y * stride + x * 4 + 1]) / 255.0;  // green of RGB24
      if (dark < 0.5) continue;
      ink.amount += dark;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
    }
  return ink;
}

// Every face in regular and bold: figure rows, then a row of one caption.
ReportLayout drawing_layout() {
  ReportLayout r;
  r.name = "DRAWING";
  r.paper_width = 8500;
  r.paper_height = 14000;
  r.bands = {{BandKind::detail, 14000}};
  int row = 0;
  for (const char* face : kFaces)
    for (int weight : {400, 700}) add_figures_row(r, row++, face, weight);
  for (const char* face : kFaces)
    for (int weight : {400, 700}) {
      ControlSpec c;
      c.x = weight == 400 ? 100 : 4000;
      c.y = 100 + row * kRow;
      c.caption = "Cheque Nro: Cbte Contable";
      c.font = {face, 9, weight};
      r.controls.push_back(c);
      if (weight == 700) ++row;
    }
  return r;
}

}  // namespace

TEST(TextDrawing, FiguresStandAsHighAsCapitalsAndBoldIsHeavierOnThePng) {
  const ReportLayout layout = drawing_layout();
  test::MapBinding fields;
  test::TempDir dir;
  ReportEngine engine(layout, fields, dir.file("pages"));
  engine.open();
  engine.print_detail();
  engine.end_page();
  const std::string png = dir.file("drawing.png");
  engine.render_pdf_png(1, "", png, kDpi);
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(image);

  int row = 0;
  for (const char* face : kFaces)
    for (int weight : {400, 700}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(weight));
      const Long top = 100 + row++ * kRow;
      const Ink capital = ink_in(image, 100, top, 100 + kCell, top + kRow);
      ASSERT_GT(capital.amount, 0);
      const int height = capital.bottom - capital.top;
      for (int figure = 0; figure <= 9; ++figure) {
        const Long left = 100 + (figure + 1) * kCell;
        const Ink ink = ink_in(image, left, top, left + kCell, top + kRow);
        // Old-style figures stand at the height of small letters or hang below the line.
        EXPECT_GE(ink.bottom - ink.top, 0.85 * height) << "figure " << figure;
        EXPECT_NEAR(ink.bottom, capital.bottom, 2) << "figure " << figure;
      }
    }
  for (const char* face : kFaces) {
    const Long top = 100 + row++ * kRow;
    const Ink regular = ink_in(image, 100, top, 3900, top + kRow);
    const Ink bold = ink_in(image, 4000, top, 8400, top + kRow);
    ASSERT_GT(regular.amount, 0) << face;
    EXPECT_GE(bold.amount, 1.2 * regular.amount) << face;
  }
  cairo_surface_destroy(image);
}
