/*
 * Converts Windows-1252 bytes to Unicode code points and writes these as UTF-8. Only 0x80 to 0x9F
 * need the table.
 */
#include "platform/report/cp1252.hpp"

namespace pgw52 {
namespace {

// 0x80..0x9F; 0 marks a byte that has no character (shown as U+FFFD).
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough because the table holds 16-bit values: 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char32_t cp1252_code_point(unsigned char c) {
  // Outside the table's range the byte equals its code point, so 0xE9 stays U+00E9.
  if (c < 0x80 || c >= 0xA0) return c;
  const char16_t cp = kHigh[c - 0x80];
  return cp ? cp : 0xFFFD;
}

std::string cp1252_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) append_utf8(out, cp1252_code_point(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace pgw52
