/*
 * Converts text between Windows-1252 and UTF-8 character by character. The encodings' code points
 * differ only for the bytes 0x80 to 0x9F, so one table, kHigh, serves both ways: cp1252_code_point
 * indexes it and byte_of searches it. Text that is wholly ASCII takes a shortcut on the way to
 * UTF-8, and to_cp1252 carries on past what it cannot convert, reporting it through a flag.
 */
#include "data/cp1252.hpp"

#include <array>
#include <cstdint>

#include "data/fields.hpp"

namespace pgw52 {
namespace {

// Code points of the bytes 0x80 to 0x9F; the unassigned ones keep their C1 value.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are enough because no Windows-1252 character lies above 0xFFFF; 0x20AC becomes E2 82
// AC. A larger code point would come out wrong.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Code points 0x80 to 0x9F count only if the table lists them: 0x20AC gives 0x80 and 0x0081 gives
// 0x81, but 0x0080 gives -1, the sign for no such byte.
int byte_of(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return int(0x80 + i);
  return -1;
}

}  // namespace

char32_t cp1252_code_point(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kHigh[b - 0x80];
  return b;
}

std::size_t ascii_prefix(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && static_cast<unsigned char>(text[n]) < 0x80) ++n;
  return n;
}

std::string to_utf8(std::string_view cp1252) {
  // Plain ASCII reads the same in both: it is copied as it is.
  const std::size_t plain = ascii_prefix(cp1252);
  std::string out(cp1252.substr(0, plain));
  if (plain == cp1252.size()) return out;
  // Room for the worst case, three bytes for each byte after the ASCII start: for one letter and a
  // euro sign, 2 + 1 * 2 = 4.
  out.reserve(cp1252.size() + (cp1252.size() - plain) * 2);
  for (char ch : cp1252.substr(plain)) append_utf8(out, cp1252_code_point(static_cast<unsigned char>(ch)));
  return out;
}

// The view points either into the caller's text or into `scratch`, so both must outlive it
// unchanged.
std::string_view utf8_view(std::string_view cp1252, std::string& scratch) {
  if (ascii_prefix(cp1252) == cp1252.size()) return cp1252;
  scratch = to_utf8(cp1252);
  return scratch;
}

std::string to_cp1252(std::string_view utf8, bool* lossless) {
  std::string out;
  // Each step reads at least one byte and writes exactly one, so the result is never longer than
  // the input.
  out.reserve(utf8.size());
  bool ok = true;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    char32_t c = 0;
    std::size_t len = 0;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      len = 4;
    }
    // A length of 0 marks a byte that cannot start a character; the second test keeps a sequence
    // cut off at the end from being read past it.
    bool valid = len > 0 && i + len <= utf8.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      const unsigned char cb = static_cast<unsigned char>(utf8[i + k]);
      if ((cb & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (cb & 0x3F);
    }
    if (!valid) {
      out += '?';
      ok = false;
      // Moving on by one byte keeps the text behind a broken sequence: E2 41 gives "?A".
      ++i;
      continue;
    }
    const int byte = byte_of(c);
    if (byte < 0) {
      out += '?';
      ok = false;
    } else {
      out += char(byte);
    }
    i += len;
  }
  if (lossless) *lossless = ok;
  return out;
}

std::string field_utf8(std::string_view cp1252) { return to_utf8(clip(cp1252)); }

}  // namespace pgw52
