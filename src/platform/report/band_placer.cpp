#include "platform/report/band_placer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "platform/report/pictures.hpp"

namespace pgw52 {
namespace {

// A report has few pictures and prints them on every detail: each is read once.
const Picture& parsed_picture(const std::string& picture) {
  thread_local std::unordered_map<std::string, Picture> known;
  auto it = known.find(picture);
  if (it == known.end()) it = known.emplace(picture, parse_picture(picture)).first;
  return it->second;
}

// Characters an auto-sized control must hold.
std::size_t auto_chars(const ControlSpec& c) {
  if (c.field.empty()) return c.caption.size();
  return std::size_t(parsed_picture(c.picture).width);
}

// An auto width holds the picture's characters in the font's character width
// (the wider of its average character and its digits, so that numbers always
// fit). A left-aligned box also widens to the text actually shown, so that an
// auto-sized text is never cut; a right-aligned one keeps its right edge,
// which places the text.
Long auto_width(const ControlSpec& c, const std::string& text, const FontSpec& font, FontLibrary& fonts) {
  double width = c.field.empty() ? fonts.text_width(font, c.caption)
                                 : double(auto_chars(c)) * fonts.metrics(font).char_width;
  if (c.align == Align::left) width = std::max(width, fonts.text_width(font, text));
  return Long(std::ceil(width)) + c.indent;
}

Long auto_height(const FontSpec& font, FontLibrary& fonts) {
  return Long(std::ceil(fonts.metrics(font).height));
}

bool blank(std::string_view s) { return clip(s).empty(); }

}  // namespace

FontSpec resolved_font(const ReportLayout& layout, const ControlSpec& control,
                       const std::optional<FontOverride>& override_font) {
  FontSpec f = control.font;
  if (f.face.empty()) f.face = layout.font.face;
  if (f.size <= 0) f.size = layout.font.size;
  if (f.weight <= 0) f.weight = layout.font.weight > 0 ? layout.font.weight : 400;
  if (!override_font) return f;
  const FontSpec& o = override_font->font;
  if (!blank(o.face)) f.face = std::string(clip(o.face));
  if (o.size > 0) f.size = o.size;
  if (o.weight > 0) f.weight = o.weight;
  f.italic = o.italic;
  f.underline = o.underline;
  f.strikeout = o.strikeout;
  if (o.color >= 0) f.color = o.color;
  return f;
}

std::string control_text(const ControlSpec& control, const FieldBinding& fields) {
  if (control.field.empty()) return control.caption;
  return format_picture(parsed_picture(control.picture), fields.value(control.field));
}

void place_band(const ReportLayout& layout, int band, const FieldBinding& fields,
                const std::optional<FontOverride>& override_font, FontLibrary& fonts,
                Long origin_x, Long origin_y, Page& page) {
  for (const ControlSpec& c : layout.controls) {
    if (c.band != band) continue;
    PlacedText t;
    t.text = std::string(clip(control_text(c, fields)));
    if (t.text.empty()) continue;
    t.font = resolved_font(layout, c, override_font);
    t.align = c.align;
    t.indent = c.indent;
    t.left = origin_x + c.x;
    t.top = origin_y + c.y;
    t.right = t.left + (c.width == kAutoSize ? auto_width(c, t.text, t.font, fonts) : c.width);
    t.bottom = t.top + (c.height == kAutoSize ? auto_height(t.font, fonts) : c.height);
    page.texts.push_back(std::move(t));
  }
}

void check_layout(const ReportLayout& layout) {
  const std::string where = "report " + layout.name + ": ";
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    const ControlSpec& c = layout.controls[i];
    const std::string which = where + "control " + std::to_string(i + 1);
    if (c.band < 0 || std::size_t(c.band) >= layout.bands.size())
      throw std::invalid_argument(which + " lies in band " + std::to_string(c.band) + ", which does not exist");
    if (!c.field.empty()) {
      try {
        parse_picture(c.picture);
      } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(which + " (" + c.field + "): " + e.what());
      }
    }
  }
  if (layout.paper_width <= 0 || layout.paper_height <= 0 || layout.paper_width > 32767 ||
      layout.paper_height > 32767)
    throw std::invalid_argument(where + "paper size out of range");
}

}  // namespace pgw52
