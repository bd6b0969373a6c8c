// Writes a page as a placeable Windows metafile: 1000 units to the inch, one
// clipped text record per placed text, with the face, height, weight, colour
// and alignment of its control and the ANSI character set.
#pragma once

#include <string>

#include "platform/report/page_model.hpp"

namespace pgw52 {

// Writes the whole page into a file without a name and gives it its name
// when complete (where the file system has no unnamed files: under a
// temporary name, then renamed), so that a failure never leaves a
// half-written page and no name ever shows one; a file of that name is
// replaced whole. Throws std::runtime_error naming the file on failure.
void write_wmf_page(const Page& page, const std::string& path);

}  // namespace pgw52
