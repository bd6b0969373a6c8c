/*
 * Converts program text to UTF-8, flattens text to one line and turns header values into 7-bit
 * text. encode_header_value passes printable ASCII through; any other value it cuts into pieces,
 * runs each through base64 and joins the resulting words, folding where a line would grow too
 * long. The functions share no state.
 */
#include "platform/mail/text_encoding.hpp"

#include "data/cp1252.hpp"

namespace pgw52 {
namespace {

bool printable_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// Length of the UTF-8 sequence that starts with byte c.
std::size_t utf8_length(unsigned char c) {
  // Only the first byte is looked at: a stray continuation byte (0x80 to 0xBF) counts as one, so
  // the caller still moves forward through malformed text.
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string utf8_from_1252(std::string_view text) { return to_utf8(text); }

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
  // One or two bytes may remain, and "=" fills the group up to four characters: "Man" gives
  // "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==".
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
      // After 35 ASCII letters a two-byte ñ would make 37 bytes, so it opens the next word whole.
      if (end + n - i > kChunk) break;
      end += n;
    }
    if (end == i) end = std::min(value.size(), i + utf8_length(static_cast<unsigned char>(value[i])));
    const std::string word = "=?UTF-8?B?" + base64(value.substr(i, end - i)) + "?=";
    if (!out.empty()) {
      // With the name "Subject" the count starts at 9 and a full first word brings it to 69; a
      // second would need 130, so it goes on a new line. The blank added below marks that line as
      // a continuation.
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
