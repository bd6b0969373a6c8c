/*
 * Turns raw input into text that can be shown on one line of a message. append_escaped walks the
 * bytes, with decode measuring one UTF-8 sequence at a time and hex_escape writing what cannot be
 * printed. quoted_input runs it with a limit, one_line without, and with_short_arguments swaps
 * unwieldy arguments inside a finished message for their quoted form.
 */
#include "config/usage_text.hpp"

#include <cstdio>

namespace pgw52::config {
namespace {

std::string hex_escape(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, digits == 2 ? "\\x%02X" : "\\u%04X", value);
  return buf;
}

// Length of the UTF-8 sequence at `i` and its code point; 0 when the bytes are not UTF-8.
std::size_t decode(std::string_view s, std::size_t i, char32_t& c) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  // The lead byte alone fixes the length: 0xC3 announces 2 bytes, while a stray continuation byte
  // such as 0xA9 gives 0.
  std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) return 0;
    c = (c << 6) | (cb & 0x3F);
  }
  // Indexed by length, the smallest code point that needs that many bytes. The pair C0 80 decodes
  // to 0, below 0x80, and is refused as overlong; surrogates and values past 0x10FFFF are refused
  // too.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

// Appends at most `limit` characters of `text`, escaped; returns whether all of it fitted.
bool append_escaped(std::string& out, std::string_view text, std::size_t limit) {
  // Counts characters of the input, not of the output: 80 line feeds pass the limit of 80 and come
  // out as 160 characters.
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (shown == limit) return false;
    char32_t c = 0;
    const std::size_t len = decode(text, i, c);
    if (len == 0) {
      out += hex_escape(static_cast<unsigned char>(text[i]), 2);
      // Only the one bad byte is skipped, so decoding picks up again at the next valid character.
      ++i;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += hex_escape(unsigned(c), 2);
    } else if (c >= 0x80 && c <= 0x9F) {
      out += hex_escape(unsigned(c), 4);
    } else {
      out.append(text.substr(i, len));
    }
    if (len != 0) i += len;
    ++shown;
  }
  return true;
}

bool needs_shortening(std::string_view arg) {
  // This counts bytes while quoted_input counts characters: 50 two-byte letters make 100 bytes and
  // are quoted, yet appear whole and without "...".
  if (arg.size() > kQuotedCharacters) return true;
  for (unsigned char c : arg)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

std::string quoted_input(std::string_view text) {
  std::string out = "'";
  const bool whole = append_escaped(out, text, kQuotedCharacters);
  out += whole ? "'" : "'...";
  return out;
}

std::string one_line(std::string_view message) {
  std::string out;
  append_escaped(out, message, std::string::npos);
  return out;
}

std::string with_short_arguments(std::string message, const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg.empty() || !needs_shortening(arg)) continue;
    const std::string shown = quoted_input(arg);
    // The search resumes behind the inserted text because the quoted form may contain the argument
    // itself, as with those 50 two-byte letters; starting again at p would find it forever.
    for (std::size_t p = message.find(arg); p != std::string::npos; p = message.find(arg, p + shown.size()))
      message.replace(p, arg.size(), shown);
  }
  return message;
}

}  // namespace pgw52::config
