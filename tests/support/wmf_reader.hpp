// A small reader of placeable Windows metafiles for the tests, written from
// the file format alone and independent of the page writer. It checks the
// file's framing (placeable header and checksum, metafile header sizes and
// object count, record sizes, end record) and gives back each text drawn with
// its position, clip box, alignment, colour and the font selected at the time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pgw52::test {

struct WmfFont {
  std::string face;
  int height = 0;  // logical units; negative: character height
  int weight = 0;
  bool italic = false, underline = false, strikeout = false;
  int charset = -1;
};

struct WmfText {
  std::string text;  // the bytes drawn (Windows-1252)
  int x = 0, y = 0;
  bool clipped = false;
  int clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;
  unsigned align = 0;  // SETTEXTALIGN mode in force
  uint32_t color = 0;  // 0x00BBGGRR in force
  WmfFont font;
};

struct WmfPage {
  int left = 0, top = 0, right = 0, bottom = 0;  // placeable bounding box
  int units_per_inch = 0;
  int map_mode = 0;
  int window_width = 0, window_height = 0;
  int objects = 0;  // META_HEADER's object count
  std::vector<WmfText> texts;
};

// Throws std::runtime_error describing the first defect found.
WmfPage read_wmf(const std::string& path);

}  // namespace pgw52::test
