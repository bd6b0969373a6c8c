/*
 * Draws a printer's test page as two lists, texts and strokes, in thousandths of an inch from the
 * paper's edge. calibration_sheet sets the paper size and the calibration to draw with, then hands
 * one SheetWriter to the rulers, the frames, the crosses and the explanation, which append to the
 * same sheet. Positions stay as designed: the offsets travel beside them in printed_with and are
 * not added here. The frames are taken from the check report's layout, so a box moved there moves
 * on this sheet too.
 */
#include "document/calibration_sheet.hpp"

#include <cmath>

#include <fmt/format.h>

#include "data/cp1252.hpp"
#include "document/check_report_layout.hpp"
#include "platform/report/band_placer.hpp"

namespace pgw52 {
namespace {

constexpr Long kThin = 5;         // frames, ruler and crosses
constexpr Long kRulerEdge = 200;  // the ruler's line, this far in from the paper's edge
// tick_length tells long, middle and short ticks apart by remainders of 500 and 100, so this step
// has to divide both.
constexpr Long kTickStep = 50;
constexpr Long kCrossArm = 150;

const FontSpec kSmall{"Tahoma", 6, 400};
const FontSpec kText{"Tahoma", 9, 400};
const FontSpec kTitle{"Tahoma", 12, 700};

// What the user calls each box of the check region.
std::string box_label(const std::string& field) {
  if (field == "VLRNET") return "Valor";
  if (field == "RPT:ANOPAG") return "Año";
  if (field == "RPT:MESPAG") return "Mes";
  if (field == "RPT:DIAPAG") return "Día";
  if (field == "LOC:RAZONSOCIAL") return "Beneficiario";
  if (field == "LINMNT1") return "Valor en letras, línea 1";
  if (field == "LINMNT2") return "Valor en letras, línea 2";
  // A control without a label above is shown by its field name, so a new box still gets a readable
  // mark.
  return field;
}

// The sign is written for positive values too: 12 gives "+12" and 0 gives "+0".
std::string signed_number(Long v) { return fmt::format("{:+d}", v); }

// Appends strokes and texts to a sheet. It keeps references only, so the sheet and the font
// library must outlive it.
class SheetWriter {
 public:
  SheetWriter(CalibrationSheet& sheet, FontLibrary& fonts) : sheet_(sheet), fonts_(fonts) {}

  void line(Long x1, Long y1, Long x2, Long y2) { sheet_.strokes.push_back({x1, y1, x2, y2, kThin}); }

  void frame(Long left, Long top, Long right, Long bottom) {
    line(left, top, right, top);
    line(right, top, right, bottom);
    line(right, bottom, left, bottom);
    line(left, bottom, left, top);
  }

  // A text whose top left corner is (x, y); `centred` puts its middle at x.
  void text(Long x, Long y, const std::string& utf8, const FontSpec& font, bool centred = false) {
    PlacedText t;
    // The conversion comes before the measuring because the width is taken from the Windows-1252
    // bytes that are placed, not from the UTF-8 text.
    t.text = to_cp1252(utf8);
    t.font = font;
    const double width = fonts_.whole_text_width(font, t.text);
    // For a centred text of width 61.2, half is rounded up to 31, so the left edge is x - 31 and
    // the right edge below becomes x + 32.
    t.left = centred ? x - Long(std::ceil(width / 2)) : x;
    t.top = y;
    // Rounding up and adding one unit keeps the box wider than the measured text.
    t.right = t.left + Long(std::ceil(width)) + 1;
    t.bottom = y + Long(std::ceil(fonts_.metrics(font).height));
    sheet_.page.texts.push_back(std::move(t));
  }

  Long line_height(const FontSpec& font) { return Long(std::ceil(fonts_.metrics(font).height)); }

 private:
  CalibrationSheet& sheet_;
  FontLibrary& fonts_;
};

// Long ticks every 500 with their number, middle ones every 100, short ones every 50.
Long tick_length(Long at) { return at % 500 == 0 ? 160 : at % 100 == 0 ? 80 : 40; }

void rulers(SheetWriter& w, Long width, Long height) {
  // On paper of 8500 by 14000 the ruler lines end at 8300 and 13800.
  const Long far_x = width - kRulerEdge, far_y = height - kRulerEdge;
  w.line(kRulerEdge, kRulerEdge, far_x, kRulerEdge);
  w.line(kRulerEdge, kRulerEdge, kRulerEdge, far_y);
  // The first tick is at 250. Ticks and numbers give the distance from the paper's edge, not from
  // the start of the ruler line.
  for (Long x = kRulerEdge + kTickStep; x <= far_x; x += kTickStep) {
    w.line(x, kRulerEdge, x, kRulerEdge + tick_length(x));
    // The longest tick ends 160 below the ruler line, so a number set at 170 stays clear of it.
    if (x % 500 == 0) w.text(x, kRulerEdge + 170, std::to_string(x), kSmall, true);
  }
  // text() places by the top edge; going up half a line centres the number on its tick.
  const Long half_line = w.line_height(kSmall) / 2;
  for (Long y = kRulerEdge + kTickStep; y <= far_y; y += kTickStep) {
    w.line(kRulerEdge, y, kRulerEdge + tick_length(y), y);
    if (y % 500 == 0) w.text(kRulerEdge + 175, y - half_line, std::to_string(y), kSmall);
  }
}

// Each frame with its name inside, in its top left corner.
void check_region_frames(SheetWriter& w, FontLibrary& fonts) {
  const ReportLayout& layout = check_report_layout();
  // Box i belongs to layout.controls[i], because check_region_boxes walks the controls in the same
  // order; the label lookup below depends on that.
  const std::vector<ControlBox> boxes = check_region_boxes(fonts);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const ControlBox& b = boxes[i];
    w.frame(b.left, b.top, b.right, b.bottom);
    w.text(b.left + 20, b.top + 15, box_label(layout.controls[i].field), kSmall);
  }
}

void crosses(SheetWriter& w) {
  for (const SheetPoint& p : kSheetCrosses) {
    w.line(p.x - kCrossArm, p.y, p.x + kCrossArm, p.y);
    w.line(p.x, p.y - kCrossArm, p.x, p.y + kCrossArm);
    // The label sits in the lower right quarter of the cross, 40 away from both arms, so that no
    // arm runs through it.
    w.text(p.x + 40, p.y + 40, fmt::format("x {}  y {}", p.x, p.y), kSmall);
  }
}

std::string offsets(const PageCalibration& c) {
  return fmt::format("x {}, y {} milésimas de pulgada", signed_number(c.offset_x), signed_number(c.offset_y));
}

void explanation(SheetWriter& w, const SheetValues& v, Long x, Long y) {
  // One fixed step serves all lines, so the empty entries of the list leave a gap of a full line.
  const Long step = w.line_height(kText) + 40;
  const PageCalibration& c = v.configured;
  w.text(x, y, "Hoja de calibración de la impresora " + v.printer, kTitle);
  y += w.line_height(kTitle) + 80;
  // The distances in the text are computed from kSheetCrosses, now 6500 across and 10500 down.
  // Points 0 and 1 must stay the horizontal pair and 0 and 2 the vertical pair. For the scale
  // rule, 6500 designed and 6565 measured multiplies the current scale by about 0.99.
  const std::vector<std::string> lines = {
      "Calibración configurada: desplazamiento " + offsets(c) +
          fmt::format("; escala x {}, y {}", c.scale_x, c.scale_y),
      v.trial ? "Esta hoja está impresa con el desplazamiento de prueba " + offsets(*v.trial) + "."
              : std::string("Esta hoja está impresa con la calibración configurada."),
      "",
      "Ponga la hoja sobre un cheque en blanco, contra la luz. Cada marco es una casilla del cheque en su",
      "lugar de diseño, y la regla de los bordes da esos lugares en milésimas de pulgada.",
      "Lo que un marco quede a la izquierda de su casilla se suma a offset_x, lo que quede arriba a offset_y",
      "(a la derecha o abajo, se resta). Pruebe el resultado con",
      "    pgw52 calibrate --printer " + v.printer + " --offset-x X --offset-y Y",
      "y, cuando los marcos caigan en sus casillas, escríbalo en el archivo de configuración:",
      "    [calibration.\"" + v.printer + "\"]   offset_x = X   offset_y = Y",
      "",
      "Cada cruz está, en el diseño, en el punto que indica, medido desde el borde del papel: lo que mida",
      "de más o de menos con una regla es lo que la hoja se desplaza, calibración incluida.",
      fmt::format("Las cruces están a {} milésimas una de otra a lo ancho y a {} a lo alto. Si en el papel miden",
                  kSheetCrosses[1].x - kSheetCrosses[0].x, kSheetCrosses[2].y - kSheetCrosses[0].y),
      "otra cosa, la escala nueva (scale_x, scale_y) es la actual por la distancia de diseño dividida por la medida.",
  };
  for (const std::string& l : lines) {
    if (!l.empty()) w.text(x, y, l, kText);
    y += step;
  }
}

}  // namespace

std::vector<ControlBox> check_region_boxes(FontLibrary& fonts) {
  const ReportLayout& layout = check_report_layout();
  std::vector<ControlBox> boxes;
  for (std::size_t i = 0; i < kCheckRegionControls; ++i) {
    // designed_box needs the fonts because some controls, such as VLRNET, have no fixed width or
    // height in the layout.
    const ControlBox b = designed_box(layout, layout.controls[i], fonts);
    // Adding the area's corner turns positions within the print area into positions on the paper,
    // which the rulers and crosses use.
    boxes.push_back(
        {layout.area_left + b.left, layout.area_top + b.top, layout.area_left + b.right, layout.area_top + b.bottom});
  }
  return boxes;
}

CalibrationSheet calibration_sheet(const SheetValues& values, FontLibrary& fonts) {
  const ReportLayout& layout = check_report_layout();
  CalibrationSheet sheet;
  sheet.page.width = layout.paper_width;
  sheet.page.height = layout.paper_height;
  // A trial calibration replaces the configured one as a whole. The explanation tests the same
  // optional, so the printed offsets match the ones the sheet is drawn with.
  sheet.printed_with = values.trial ? *values.trial : values.configured;
  SheetWriter w(sheet, fonts);
  rulers(w, sheet.page.width, sheet.page.height);
  check_region_frames(w, fonts);
  crosses(w);
  // The text starts below the upper crosses, whose arms end at 2650.
  explanation(w, values, 1000, 2900);
  return sheet;
}

}  // namespace pgw52
