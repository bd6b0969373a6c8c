#include "platform/report/band_placer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "platform/report/fit_groups.hpp"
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
// auto-sized text is never cut; a right-aligned one is placed from its right
// edge and reaches left as far as its text needs (see set_box).
Long auto_width(const ControlSpec& c, const std::string& text, const FontSpec& font, FontLibrary& fonts) {
  double width = c.field.empty() ? fonts.whole_text_width(font, c.caption)
                                 : double(auto_chars(c)) * fonts.metrics(font).char_width;
  if (c.align == Align::left) width = std::max(width, fonts.whole_text_width(font, text));
  return Long(std::ceil(width)) + c.indent;
}

Long auto_height(const FontSpec& font, FontLibrary& fonts) { return Long(std::ceil(fonts.metrics(font).height)); }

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

ControlBox designed_box(const ReportLayout& layout, const ControlSpec& control, FontLibrary& fonts) {
  const FontSpec font = resolved_font(layout, control, std::nullopt);
  ControlBox box{control.x, control.y, control.x, control.y};
  box.right += control.width == kAutoSize ? auto_width(control, "", font, fonts) : control.width;
  box.bottom += control.height == kAutoSize ? auto_height(font, fonts) : control.height;
  return box;
}

std::string control_text(const ControlSpec& control, const FieldBinding& fields) {
  if (control.field.empty()) return control.caption;
  return format_picture(parsed_picture(control.picture), fields.value(control.field));
}

namespace {

// Where a text starts on its line: a right-aligned text at its box's right
// edge less the indent and the width of the text without the leading blanks
// of its picture.
double text_start(const PlacedText& t, FontLibrary& fonts) {
  if (t.align == Align::left) return double(t.anchor_x());
  return double(t.anchor_x()) - fonts.text_width(t.font, left_trim(t.text));
}

// Two boxes lie on one line when they share at least half the smaller height.
bool on_one_line(const PlacedText& a, const PlacedText& b) {
  const Long shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return 2 * shared >= std::min(a.bottom - a.top, b.bottom - b.top);
}

// The box of a text whose font is set. A left-aligned box starts at the
// control's x. A right-aligned box ends where it ends in the designed font,
// whatever font the text takes, and reaches left as far as the text needs.
void set_box(const ReportLayout& layout, const ControlSpec& c, const std::optional<FontOverride>& override_font,
             FontLibrary& fonts, PlacedText& t) {
  t.bottom = t.top + (c.height == kAutoSize ? auto_height(t.font, fonts) : c.height);
  if (c.align == Align::left) {
    t.right = t.left + (c.width == kAutoSize ? auto_width(c, t.text, t.font, fonts) : c.width);
    return;
  }
  const FontSpec designed = override_font ? resolved_font(layout, c, std::nullopt) : t.font;
  const Long right = t.left + (c.width == kAutoSize ? auto_width(c, t.text, designed, fonts) : c.width);
  const Long text = Long(std::ceil(fonts.whole_text_width(t.font, left_trim(t.text)))) + c.indent;
  const Long need = std::max(c.width == kAutoSize ? auto_width(c, t.text, t.font, fonts) : c.width, text);
  t.left = right - need;
  t.right = right;
}

// A left-aligned box ends where the next text on its line starts, and a
// blank's width before a right-aligned one (a value, which thus never touches
// the text before it): whatever the fonts, no text is drawn over another.
void end_before_next_texts(std::vector<PlacingText>& texts, FontLibrary& fonts) {
  struct Line {
    PlacedText* text;
    double start;
  };
  thread_local std::vector<Line> by_top;
  by_top.clear();
  Long tallest = 0;
  for (PlacingText& p : texts) {
    by_top.push_back({&p.placed, text_start(p.placed, fonts)});
    tallest = std::max(tallest, p.placed.bottom - p.placed.top);
  }
  std::sort(by_top.begin(), by_top.end(), [](const Line& a, const Line& b) { return a.text->top < b.text->top; });
  // Boxes on one line have their tops less than the tallest box apart.
  std::size_t first = 0;
  for (std::size_t i = 0; i < by_top.size(); ++i) {
    PlacedText& t = *by_top[i].text;
    while (by_top[first].text->top < t.top - tallest) ++first;
    if (t.align != Align::left) continue;
    for (std::size_t j = first; j < by_top.size() && by_top[j].text->top <= t.top + tallest; ++j) {
      const Line& next = by_top[j];
      if (j == i || next.start <= double(t.anchor_x()) || !on_one_line(t, *next.text)) continue;
      const double end = next.start - (next.text->align == Align::right ? fonts.text_width(t.font, " ") : 0.0);
      if (double(t.right) > end) t.right = std::max(t.anchor_x(), Long(std::floor(end)));
    }
  }
}

}  // namespace

void place_band(const ReportLayout& layout, int band, const FieldBinding& fields,
                const std::optional<FontOverride>& override_font, FontLibrary& fonts, Long origin_x, Long origin_y,
                Page& page) {
  thread_local std::vector<PlacingText> texts;
  texts.clear();
  for (const ControlSpec& c : layout.controls) {
    if (c.band != band) continue;
    PlacingText p;
    p.control = &c;
    PlacedText& t = p.placed;
    t.text = control_text(c, fields);
    t.text.resize(clip(t.text).size());
    if (t.text.empty()) continue;
    t.font = resolved_font(layout, c, override_font);
    t.align = c.align;
    t.indent = c.indent;
    t.left = origin_x + c.x;
    t.top = origin_y + c.y;
    texts.push_back(std::move(p));
  }
  apply_fit_groups(texts, fonts);
  for (PlacingText& p : texts) set_box(layout, *p.control, override_font, fonts, p.placed);
  end_before_next_texts(texts, fonts);
  for (PlacingText& p : texts) page.texts.push_back(std::move(p.placed));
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
  if (layout.paper_width <= 0 || layout.paper_height <= 0 || layout.paper_width > 32767 || layout.paper_height > 32767)
    throw std::invalid_argument(where + "paper size out of range");
}

}  // namespace pgw52
