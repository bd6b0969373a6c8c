// Shapes a text of the report into glyphs placed along its line, and cuts a
// shaped text after the last character that fits a width.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/report/font_library.hpp"

namespace pgw52 {

struct ShapedGlyph {
  unsigned index = 0;   // glyph of the face
  double x = 0, y = 0;  // from the text's start on its baseline, thousandths of an inch, y downwards
};

// One Windows-1252 character of a shaped text.
struct ShapedChar {
  std::size_t bytes = 0;   // its UTF-8 bytes in ShapedText::utf8
  std::size_t glyphs = 0;  // the glyphs drawn for it, following those of the characters before it
  double end = 0;          // pen position after it
  double ink_right = 0;    // right end of the ink of it and every character before it
};

struct ShapedText {
  std::string utf8;
  std::vector<ShapedGlyph> glyphs;
  std::vector<ShapedChar> chars;
  double width() const { return chars.empty() ? 0 : chars.back().end; }
};

// The text (Windows-1252) as drawn in `face` at `em` (thousandths of an
// inch): lining figures, no kerning, no ligatures.
ShapedText shape_text(const LoadedFace& face, double em, std::string_view text_1252);

// How many leading characters fit whole, advance and ink, within `width`.
std::size_t chars_that_fit(const ShapedText& text, double width);

// The first `n` characters of a shaped text, as shaped.
ShapedText first_chars(const ShapedText& text, std::size_t n);

}  // namespace pgw52
