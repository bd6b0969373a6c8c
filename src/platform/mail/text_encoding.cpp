#include "platform/mail/text_encoding.hpp"

namespace pgw52 {
namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252 (0xFFFD: undefined).
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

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

bool printable_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// Length of the UTF-8 sequence that starts with byte c.
std::size_t utf8_length(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string utf8_from_1252(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 && u <= 0x9F)
      append_utf8(out, kHigh1252[u - 0x80]);
    else
      append_utf8(out, u);
  }
  return out;
}

std::string single_line(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = (unsigned char)bytes[i] << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

std::string encode_header_value(std::string_view name, std::string_view value) {
  if (printable_ascii(value)) return std::string(value);
  // 36 bytes of UTF-8 give 48 characters of base64; with "=?UTF-8?B?" and "?="
  // an encoded word is at most 60 characters. Characters are never split.
  constexpr std::size_t kChunk = 36;
  std::string out;
  std::size_t line_used = name.size() + 2;  // "Name: "
  std::size_t i = 0;
  while (i < value.size()) {
    std::size_t end = i;
    while (end < value.size()) {
      const std::size_t n = utf8_length(static_cast<unsigned char>(value[end]));
      if (end + n - i > kChunk) break;
      end += n;
    }
    if (end == i) end = std::min(value.size(), i + utf8_length(static_cast<unsigned char>(value[i])));
    const std::string word = "=?UTF-8?B?" + base64(value.substr(i, end - i)) + "?=";
    if (!out.empty()) {
      if (line_used + 1 + word.size() > 76) {
        out += "\r\n";
        line_used = 0;
      }
      out += ' ';
      ++line_used;
    }
    out += word;
    line_used += word.size();
    i = end;
  }
  return out;
}

}  // namespace pgw52
