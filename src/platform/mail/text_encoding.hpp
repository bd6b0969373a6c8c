// Text conversions for mail: program text (Windows-1252) to UTF-8, and header
// values that travel as 7-bit text.
#pragma once

#include <string>
#include <string_view>

namespace pgw52 {

// Windows-1252 text as UTF-8. The five bytes that Windows-1252 leaves
// undefined become U+FFFD.
std::string utf8_from_1252(std::string_view text);

// The text on one line: every control character (line ends included) becomes a blank.
std::string single_line(std::string_view text);

std::string base64(std::string_view bytes);

// A UTF-8 header value ready for a header line that starts with `name`:
// unchanged when it is printable ASCII, otherwise RFC 2047 encoded words
// ("=?UTF-8?B?...?="), folded so that no line grows past 76 characters.
std::string encode_header_value(std::string_view name, std::string_view utf8_value);

}  // namespace pgw52
