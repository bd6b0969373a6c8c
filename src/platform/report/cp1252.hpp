// Windows-1252 text for the font and drawing libraries, which take Unicode.
#pragma once

#include <string>
#include <string_view>

namespace pgw52 {

char32_t cp1252_code_point(unsigned char c);
std::string cp1252_to_utf8(std::string_view text);

}  // namespace pgw52
