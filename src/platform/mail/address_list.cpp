/*
 * Cuts a typed text into pieces at separators and sorts them into usable and malformed addresses,
 * and shortens a list to a field's width without leaving half an address. An address passes cheap
 * checks of length, characters and host name before the mail library parses it.
 */
#include "platform/mail/address_list.hpp"

#include "platform/mail/mail_part.hpp"

namespace pgw52 {
namespace {

bool is_separator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool printable_ascii(std::string_view s) {
  for (char c : s)
    if (c <= ' ' || c > '~') return false;
  return true;
}

bool valid_label(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  for (char c : label)
    if (!is_alnum(c) && c != '-') return false;
  return true;
}

// A host name that mail servers resolve: at least two labels of letters,
// digits and inner hyphens.
bool host_name(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  int labels = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    // At the last label dot is npos and substr stops at the end of the text. An empty label fails,
    // so "a..b" and a closing dot are refused.
    if (!valid_label(s.substr(start, dot - start))) return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

}  // namespace

bool valid_address(std::string_view a) {
  const std::size_t at = a.rfind('@');  // npos, no '@', is beyond 64 too
  // The index of the last '@' is also the length of the part before it, which may have at most 64
  // characters.
  if (at > 64 || a.size() > 254 || !printable_ascii(a)) return false;
  return host_name(a.substr(at + 1)) && mail_part().bare_address(a);
}

std::string addresses_within(std::string_view whole, std::size_t width, std::string& dropped) {
  dropped.clear();
  if (whole.size() <= width) return std::string(whole);
  // With "ab,cdef" and width 5 the cut falls before 'e'; start goes back to 3, so "ab," is kept
  // and "cdef" is dropped.
  std::size_t start = width;  // the first character of the piece the cut goes through
  while (start > 0 && !is_separator(whole[start - 1])) --start;
  // The cut lies between pieces when a separator stands right before or right after it.
  // whole[width] exists because the text is longer than width.
  if (start == width || is_separator(whole[width])) return std::string(whole.substr(0, width));
  std::size_t end = width;
  while (end < whole.size() && !is_separator(whole[end])) ++end;
  dropped = whole.substr(start, end - start);
  return std::string(whole.substr(0, start));
}

AddressList split_addresses(std::string_view text) {
  AddressList out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_separator(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !is_separator(text[j])) ++j;
    if (j > i) {
      const std::string piece(text.substr(i, j - i));
      (valid_address(piece) ? out.addresses : out.malformed).push_back(piece);
    }
    i = j;
  }
  return out;
}

}  // namespace pgw52
