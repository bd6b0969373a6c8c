// Places the controls of one band on a page with the current field values.
#pragma once

#include <optional>
#include <vector>

#include "platform/report/field_binding.hpp"
#include "platform/report/font_library.hpp"
#include "platform/report/page_model.hpp"
#include "platform/report/pictures.hpp"
#include "platform/report/report_layout.hpp"

namespace pgw52 {

// The font that replaces the font of every control (the run's font override).
// Blank face, size 0, weight 0 and a negative colour keep the control's own;
// italic, underline and strikeout always replace it.
struct FontOverride {
  FontSpec font;
};

// The control's font with the report's defaults and the override applied.
FontSpec resolved_font(const ReportLayout& layout, const ControlSpec& control,
                       const std::optional<FontOverride>& override_font);

// The text a control shows now: its caption, or its field through its picture.
std::string control_text(const ControlSpec& control, const FieldBinding& fields);

// The box a control is designed to take, from its band's top left corner, in
// its designed font: an auto width holds its picture's characters (or its
// caption), an auto height its font's line.
struct ControlBox {
  Long left = 0, top = 0, right = 0, bottom = 0;
};
ControlBox designed_box(const ReportLayout& layout, const ControlSpec& control, FontLibrary& fonts);

// What placing a band takes from its layout alone: each of its controls'
// designed box and the width of a blank in its designed font, in the order of
// the controls, and the picture of each bound one read; for each control the
// others on its line; the controls from the highest top down. Worked out at a band's first placing and kept for the
// later ones of the same layout with the same fonts.
class DesignedBands {
 public:
  struct Band {
    std::vector<ControlBox> boxes;
    std::vector<double> blanks;
    std::vector<Picture> pictures;  // a caption's stays as it is made
    std::vector<std::vector<std::size_t>> line_mates;
    std::vector<std::size_t> by_top;
  };
  const Band& of(const ReportLayout& layout, int band, FontLibrary& fonts);

 private:
  std::vector<std::optional<Band>> bands_;
};

// Adds to `page` the non-blank texts of every control of `band`, the band's
// top left corner lying at (origin_x, origin_y) on the page. Each text lies in
// its control's designed box, which ends where the next box on its line
// begins, whatever font it takes: a text that does not fit its box is set
// smaller, and only then cut (see ControlSpec), so that no text is drawn
// outside its box or over another.
void place_band(const ReportLayout& layout, int band, const FieldBinding& fields,
                const std::optional<FontOverride>& override_font, FontLibrary& fonts, Long origin_x, Long origin_y,
                Page& page);
// The same, with what an earlier placing of this layout's bands kept.
void place_band(const ReportLayout& layout, int band, const FieldBinding& fields,
                const std::optional<FontOverride>& override_font, FontLibrary& fonts, Long origin_x, Long origin_y,
                Page& page, DesignedBands& designed_bands);

// Throws std::invalid_argument with one clear message for a layout that cannot
// be printed: a control in a missing band, an unknown picture, a bound control
// without a picture.
void check_layout(const ReportLayout& layout);

}  // namespace pgw52
