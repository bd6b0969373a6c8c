// A report page drawn into memory for a screen: 32 bits a pixel, each pixel
// 0xFFRRGGBB in the machine's byte order, rows `stride` bytes apart.
#pragma once

#include <vector>

namespace pgw52 {

struct PageImage {
  int width = 0, height = 0, stride = 0;
  std::vector<unsigned char> pixels;
};

}  // namespace pgw52
