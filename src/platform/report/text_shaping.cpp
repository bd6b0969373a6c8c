/*
 * Shapes a Windows-1252 text with HarfBuzz and measures it character by character. shape_text()
 * records for each input character its UTF-8 byte count, its glyph count, the pen position after
 * it and the rightmost ink so far. chars_that_fit() compares those running measures with a width,
 * and first_chars() uses the counts to cut a prefix without shaping again.
 */
#include "platform/report/text_shaping.hpp"

#include <hb.h>

#include <algorithm>
#include <memory>

#include "data/cp1252.hpp"

namespace pgw52 {
namespace {

// Lining figures; kerning and ligatures off, so that a text is exactly as wide
// as its characters one by one.
const std::vector<hb_feature_t>& report_features() {
  static const std::vector<hb_feature_t> features = [] {
    std::vector<hb_feature_t> out;
    for (const char* f : {"lnum", "-kern", "-liga", "-clig", "-calt"}) {
      hb_feature_t feature;
      if (hb_feature_from_string(f, -1, &feature)) out.push_back(feature);
    }
    return out;
  }();
  return features;
}

}  // namespace

ShapedText shape_text(const LoadedFace& face, double em, std::string_view text_1252) {
  ShapedText out;
  std::vector<std::size_t> starts;  // byte offset of each character in utf8
  starts.reserve(text_1252.size());
  out.chars.resize(text_1252.size());
  for (std::size_t i = 0; i < text_1252.size(); ++i) {
    starts.push_back(out.utf8.size());
    out.utf8 += to_utf8(text_1252.substr(i, 1));
    out.chars[i].bytes = out.utf8.size() - starts.back();
  }
  if (text_1252.empty() || !face.hb) return out;

  std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buffer(hb_buffer_create(), hb_buffer_destroy);
  hb_buffer_add_utf8(buffer.get(), out.utf8.data(), int(out.utf8.size()), 0, int(out.utf8.size()));
  hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer.get(), HB_SCRIPT_LATIN);
  hb_buffer_set_language(buffer.get(), hb_language_from_string("es", -1));
  const auto& features = report_features();
  hb_shape(face.hb, buffer.get(), features.data(), unsigned(features.size()));

  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
  // Turns font units into the unit of em: at em 10 with 2000 units per em, an advance of 1000
  // becomes 5.
  const double k = em / face.units_per_em;
  const double bold = emboldening(face, em);
  double pen = 0, ink = 0;
  out.glyphs.reserve(count);
  for (unsigned g = 0; g < count; ++g) {
    // HarfBuzz gives a cluster as a byte offset into the UTF-8 text, and the last start not above
    // it names the character: with starts 0, 1 and 4, cluster 1 gives index 1.
    const auto at = std::size_t(std::upper_bound(starts.begin(), starts.end(), info[g].cluster) - starts.begin()) - 1;
    const double x = pen + pos[g].x_offset * k;
    // HarfBuzz offsets grow upwards; the sign is turned so that y grows downwards.
    out.glyphs.push_back({info[g].codepoint, x, -pos[g].y_offset * k});
    hb_glyph_extents_t extents{};
    // A glyph without ink, such as a space, leaves the running maximum as it was.
    if (hb_font_get_glyph_extents(face.hb, info[g].codepoint, &extents) && extents.width != 0)
      ink = std::max(ink, x + (extents.x_bearing + extents.width) * k + bold);
    pen += pos[g].x_advance * k;
    ++out.chars[at].glyphs;
    out.chars[at].end = pen;
    out.chars[at].ink_right = ink;
  }
  // A character shaped into no glyph of its own ends where the one before it ended.
  for (std::size_t i = 0; i < out.chars.size(); ++i) {
    if (out.chars[i].glyphs != 0) continue;
    out.chars[i].end = i ? out.chars[i - 1].end : 0;
    out.chars[i].ink_right = i ? out.chars[i - 1].ink_right : 0;
  }
  return out;
}

// Both measures have to fit, as ink can reach past the pen position. Counting stops at the first
// character that does not fit: ends at 4, 8 and 12, with the ink inside them, give 2 for width 8.
std::size_t chars_that_fit(const ShapedText& text, double width) {
  constexpr double kSlack = 1e-6;  // rounding of the measures, not of the box
  std::size_t n = 0;
  while (n < text.chars.size() && text.chars[n].end <= width + kSlack && text.chars[n].ink_right <= width + kSlack) ++n;
  return n;
}

ShapedText first_chars(const ShapedText& text, std::size_t n) {
  ShapedText out;
  n = std::min(n, text.chars.size());
  out.chars.assign(text.chars.begin(), text.chars.begin() + std::ptrdiff_t(n));
  std::size_t bytes = 0, glyphs = 0;
  for (const ShapedChar& c : out.chars) bytes += c.bytes, glyphs += c.glyphs;
  out.utf8 = text.utf8.substr(0, bytes);
  // Glyphs lie in character order because the text is shaped left to right, so the summed counts
  // mark a prefix.
  out.glyphs.assign(text.glyphs.begin(), text.glyphs.begin() + std::ptrdiff_t(glyphs));
  return out;
}

}  // namespace pgw52
