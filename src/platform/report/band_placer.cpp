#include "platform/report/band_placer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "platform/report/text_fitting.hpp"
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
// fit), or the caption whole.
Long auto_width(const ControlSpec& c, const FontSpec& font, FontLibrary& fonts) {
  const double width = c.field.empty() ? fonts.whole_text_width(font, c.caption)
                                       : double(auto_chars(c)) * fonts.metrics(font).char_width;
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
  box.right += control.width == kAutoSize ? auto_width(control, font, fonts) : control.width;
  box.bottom += control.height == kAutoSize ? auto_height(font, fonts) : control.height;
  return box;
}

namespace {

std::string shown_text(const ControlSpec& control, const Picture& picture, const FieldBinding& fields) {
  if (control.field.empty()) return control.caption;
  return format_picture(picture, fields.value(control.field));
}

}  // namespace

std::string control_text(const ControlSpec& control, const FieldBinding& fields) {
  return shown_text(control, control.field.empty() ? Picture{} : parsed_picture(control.picture), fields);
}

namespace {

// Two boxes lie on one line when they share at least half the smaller height.
bool on_one_line(const ControlBox& a, const ControlBox& b) {
  const Long shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return 2 * shared >= std::min(a.bottom - a.top, b.bottom - b.top);
}

// Where a placed text starts on its line: a right-aligned one where its text
// begins, without the leading blanks of its picture.
double text_start(const PlacedText& t, FontLibrary& fonts) {
  if (t.align == Align::left) return double(t.left);
  return double(t.anchor_x()) - fonts.whole_text_width(t.font, left_trim(t.text));
}

// The right edge of a left-aligned text's box. Its designed box, ended a
// blank's width before the next control on its line where it reaches into it;
// an auto-sized box also widens to the text as asked, as far as a blank
// before that next control (or the print area's edge), so that a text is set
// smaller only where its line has no room for it. `starts` holds where each
// control of the band begins: a placed text where its text begins, a blank
// left-aligned control where its designed box does (so that a caption takes
// one size whether its value is filled or not), a blank value where it ends.
Long left_box_right(const PlacingText& t, const DesignedBands::Band& known, const std::vector<double>& starts,
                    Long area_right, FontLibrary& fonts) {
  const PlacedText& p = t.placed;
  double next = double(area_right);
  for (const std::size_t i : known.line_mates[t.index])
    if (starts[i] > double(p.left)) next = std::min(next, starts[i]);
  const double blank = known.blanks[t.index];
  // The blank of the designed font: a text set smaller for a large font keeps the designed gap.
  const Long limit = Long(std::floor(next - blank));
  Long right = double(t.designed.right) > next ? limit : t.designed.right;
  if (t.control->width == kAutoSize) {
    const Long need = Long(std::ceil(double(p.left + p.indent) + fonts.whole_text_width(p.font, p.text)));
    right = std::max(right, std::min(need, limit));
  }
  return std::max(p.left + 1, right);
}

// The height room of a text (see PlacingText): for an auto height, down to
// the top of the next control below whose designed box shares some of its
// width, filled or not, so that a line takes one size whatever the lines
// after it hold. The controls below are met from the highest down: the first
// that shares some of its width is the next one.
double height_room(const PlacingText& t, const std::vector<ControlBox>& designed, const DesignedBands::Band& known) {
  if (t.control->height != kAutoSize) return double(t.control->height);
  const PlacedText& p = t.placed;
  Long below = 0;
  const Long top = known.boxes[t.index].top;  // in the band, as the boxes of by_top
  auto q = std::partition_point(known.by_top.begin(), known.by_top.end(),
                                [&](std::size_t i) { return known.boxes[i].top <= top; });
  for (; q != known.by_top.end(); ++q) {
    const ControlBox& b = designed[*q];
    if (b.right <= p.left || b.left >= p.right) continue;
    below = b.top;
    break;
  }
  if (below == 0) return 0;
  return std::max(double(below - p.top), double(t.designed.bottom - t.designed.top));
}

bool is_guard_run(char c, char guard) { return c == guard || c == ' '; }

// A guarded text split into its opening run, body (through the picture) and
// the number of guards closing it.
void split_guarded(const ControlSpec& c, const Picture& picture, const FieldBinding& fields, PlacingText& p) {
  const std::string value = fields.value(c.field).text;
  std::size_t first = 0;
  while (first < value.size() && is_guard_run(value[first], c.guard)) ++first;
  std::size_t last = value.size();
  while (last > first && is_guard_run(value[last - 1], c.guard)) --last;
  p.opening = value.substr(0, first);
  const std::string body = value.substr(first, last - first);
  p.closing = std::size_t(std::count(value.begin() + std::ptrdiff_t(last), value.end(), c.guard));
  p.body = format_picture(picture, FieldValue{body});
  p.cut = p.body.size() < body.size();
  p.body.resize(clip(p.body).size());
  p.placed.text =
      p.body.empty() ? std::string(clip(value)) : p.opening + p.body + " " + std::string(p.closing, c.guard);
}

}  // namespace

const DesignedBands::Band& DesignedBands::of(const ReportLayout& layout, int band, FontLibrary& fonts) {
  if (bands_.size() <= std::size_t(band)) bands_.resize(std::size_t(band) + 1);
  std::optional<Band>& known = bands_[std::size_t(band)];
  if (known) return *known;
  // Kept only once whole: a layout that cannot be placed leaves nothing behind.
  Band b;
  for (const ControlSpec& c : layout.controls) {
    if (c.band != band) continue;
    b.boxes.push_back(designed_box(layout, c, fonts));
    b.blanks.push_back(fonts.text_width(resolved_font(layout, c, std::nullopt), " "));
    b.pictures.push_back(c.field.empty() ? Picture{} : parsed_picture(c.picture));
  }
  const std::size_t n = b.boxes.size();
  b.line_mates.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      if (j != i && on_one_line(b.boxes[j], b.boxes[i])) b.line_mates[i].push_back(j);
  b.by_top.resize(n);
  for (std::size_t i = 0; i < n; ++i) b.by_top[i] = i;
  std::stable_sort(b.by_top.begin(), b.by_top.end(),
                   [&](std::size_t x, std::size_t y) { return b.boxes[x].top < b.boxes[y].top; });
  known = std::move(b);
  return *known;
}

void place_band(const ReportLayout& layout, int band, const FieldBinding& fields,
                const std::optional<FontOverride>& override_font, FontLibrary& fonts, Long origin_x, Long origin_y,
                Page& page) {
  DesignedBands designed_bands;
  place_band(layout, band, fields, override_font, fonts, origin_x, origin_y, page, designed_bands);
}

void place_band(const ReportLayout& layout, int band, const FieldBinding& fields,
                const std::optional<FontOverride>& override_font, FontLibrary& fonts, Long origin_x, Long origin_y,
                Page& page, DesignedBands& designed_bands) {
  thread_local std::vector<PlacingText> texts;
  thread_local std::vector<ControlBox> designed;  // of every control of the band, on the page
  texts.clear();
  designed.clear();
  const DesignedBands::Band& known = designed_bands.of(layout, band, fonts);
  for (const ControlSpec& c : layout.controls) {
    if (c.band != band) continue;
    const Picture& picture = known.pictures[designed.size()];
    const ControlBox& box = known.boxes[designed.size()];
    designed.push_back({origin_x + box.left, origin_y + box.top, origin_x + box.right, origin_y + box.bottom});
    PlacingText p;
    p.control = &c;
    PlacedText& t = p.placed;
    if (c.guard != 0 && !c.field.empty())
      split_guarded(c, picture, fields, p);
    else
      t.text = shown_text(c, picture, fields);
    t.text.resize(clip(t.text).size());
    if (t.text.empty()) continue;
    p.designed = designed.back();
    p.index = designed.size() - 1;
    p.whole = !c.field.empty() && picture.kind == Picture::Kind::number;
    // Sizes are whole thousandths of an inch of em, as a page copy records them.
    t.font = resolved_font(layout, c, override_font);
    t.font.size = std::round(points_to_units(t.font.size)) * 72.0 / 1000.0;
    t.align = c.align;
    t.indent = c.indent;
    t.left = p.designed.left;
    t.right = p.designed.right;
    t.top = p.designed.top;
    texts.push_back(std::move(p));
  }
  // Values first, in their designed boxes; then each left-aligned text in the
  // room its line leaves it.
  for (PlacingText& p : texts)
    if (p.placed.align == Align::right) p.height_room = height_room(p, designed, known);
  fit_texts(texts, Align::right, fonts);
  const Long area_right =
      layout.area_width > 0 ? origin_x + layout.area_width : origin_x + layout.paper_width - layout.area_left;
  thread_local std::vector<double> starts;
  starts.clear();
  for (const ControlSpec& c : layout.controls) {
    if (c.band != band) continue;
    const ControlBox& b = designed[starts.size()];
    starts.push_back(double(c.align == Align::left ? b.left : b.right - c.indent));
  }
  for (const PlacingText& p : texts) starts[p.index] = text_start(p.placed, fonts);
  for (PlacingText& p : texts)
    if (p.placed.align == Align::left) p.placed.right = left_box_right(p, known, starts, area_right, fonts);
  for (PlacingText& p : texts)
    if (p.placed.align == Align::left) p.height_room = height_room(p, designed, known);
  fit_texts(texts, Align::left, fonts);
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
