/*
 * Checks the designed box of each control, moved by the calibration, against the four edges of the
 * paper. The top edge is tested with the band at the top of the print area and the bottom edge
 * with the band at the lowest place lowest_top() finds. The first control that crosses an edge
 * ends the search with a Spanish message.
 */
#include "platform/report/calibration_fit.hpp"
#include "platform/messages.hpp"

#include <cmath>

#include <fmt/format.h>

#include "platform/report/band_placer.hpp"
#include "platform/report/report_engine.hpp"

namespace pgw52 {
namespace {

Long band_height(const ReportLayout& layout, BandKind kind) {
  for (const BandSpec& b : layout.bands)
    if (b.kind == kind) return b.height;
  return 0;
}

// The lowest top that a band can take in the print area: details follow one
// another downwards, each perhaps after a group footer (a page may also start
// with a footer), and a band that does not fit starts the next page.
Long lowest_top(const ReportLayout& layout, Long height, Long area_height) {
  // With details of 3000, footers of 500, a band of 3000 and an area of 10000, two details leave
  // room for two of the three possible footers: 6000 + 1000 = 7000, the result.
  const Long detail = band_height(layout, BandKind::detail);
  const Long footer = layout.break_field.empty() ? 0 : band_height(layout, BandKind::group_footer);
  Long lowest = 0;
  // A detail height of 0 must stop the loop here, since the tops would not grow and it might not
  // end.
  for (Long details = 0; detail > 0 && details * detail + height <= area_height; ++details)
    for (Long footers = details + 1; footers >= 0; --footers) {
      const Long top = details * detail + footers * footer;
      if (top + height > area_height) continue;
      lowest = std::max(lowest, top);
      break;
    }
  return lowest;
}

std::string control_name(const ControlSpec& c) {
  return c.field.empty() ? trf("el rótulo \"{}\"", c.caption) : trf("el campo {}", c.field);
}

}  // namespace

std::string control_off_paper(const ReportLayout& layout, bool landscape, const PageCalibration& calibration,
                              FontLibrary& fonts) {
  const PageGeometry g = page_geometry(layout, landscape);
  for (const ControlSpec& c : layout.controls) {
    // c.band indexes the bands unchecked, so the layout must have no control in a missing band.
    const Long band = layout.bands[std::size_t(c.band)].height;
    const ControlBox box = designed_box(layout, c, fonts);
    const double left = calibration.x(double(layout.area_left + box.left));
    const double right = calibration.x(double(layout.area_left + box.right));
    const double top = calibration.y(double(layout.area_top + box.top));
    const double bottom = calibration.y(double(layout.area_top + lowest_top(layout, band, g.area_height) + box.bottom));
    const std::string who = control_name(c);
    // Numbers are rounded outwards, so that a left edge at -0.4 is reported as -1 and not as 0.
    if (left < 0) return trf("{} empezaría en x {}, a la izquierda del papel", who, std::floor(left));
    if (right > double(g.paper_width))
      return trf("{} terminaría en x {}, a la derecha del papel, que tiene {} de ancho", who, std::ceil(right),
                 g.paper_width);
    if (top < 0) return trf("{} empezaría en y {}, encima del papel", who, std::floor(top));
    if (bottom > double(g.paper_height))
      return trf("{} terminaría en y {}, debajo del papel, que tiene {} de alto", who, std::ceil(bottom),
                 g.paper_height);
  }
  return {};
}

}  // namespace pgw52
