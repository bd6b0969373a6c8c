#include "services/postgres_placeholders.hpp"

namespace pgw52 {
namespace {

bool identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// End (one past) of a text quoted by `q` that starts at `i`; a doubled quote
// stands for itself, and with `backslashes` a backslash escapes the next byte.
std::size_t quoted_end(std::string_view s, std::size_t i, char q, bool backslashes) {
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (backslashes && s[j] == '\\') {
      ++j;
    } else if (s[j] == q) {
      if (j + 1 < s.size() && s[j + 1] == q) {
        ++j;
        continue;
      }
      return j + 1;
    }
  }
  return s.size();
}

// End of a block comment starting at `i` ("/*"); block comments nest.
std::size_t block_comment_end(std::string_view s, std::size_t i) {
  int depth = 0;
  for (std::size_t j = i; j + 1 < s.size(); ++j) {
    if (s[j] == '/' && s[j + 1] == '*') {
      ++depth;
      ++j;
    } else if (s[j] == '*' && s[j + 1] == '/') {
      ++j;
      if (--depth == 0) return j + 1;
    }
  }
  return s.size();
}

// The tag ("$name$" or "$$") of a dollar-quoted text starting at `i`, or empty.
std::string_view dollar_tag(std::string_view s, std::size_t i) {
  if (i > 0 && identifier_char(s[i - 1])) return {};
  std::size_t j = i + 1;
  if (j < s.size() && s[j] >= '0' && s[j] <= '9') return {};  // $1: a numbered parameter
  while (j < s.size() && s[j] != '$' && identifier_char(s[j])) ++j;
  if (j >= s.size() || s[j] != '$') return {};
  return s.substr(i, j - i + 1);
}

// End of the lexical element starting at `i` that must be copied unchanged,
// or `i` itself when the byte there is ordinary SQL.
std::size_t verbatim_end(std::string_view s, std::size_t i) {
  const char c = s[i];
  const char next = i + 1 < s.size() ? s[i + 1] : '\0';
  if (c == '\'') {
    const bool escapes = i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') && (i < 2 || !identifier_char(s[i - 2]));
    return quoted_end(s, i, '\'', escapes);
  }
  if (c == '"') return quoted_end(s, i, '"', false);
  if (c == '-' && next == '-') {
    const std::size_t eol = s.find('\n', i);
    return eol == std::string_view::npos ? s.size() : eol;
  }
  if (c == '/' && next == '*') return block_comment_end(s, i);
  if (c == '$') {
    const std::string_view tag = dollar_tag(s, i);
    if (tag.empty()) return i;
    const std::size_t close = s.find(tag, i + tag.size());
    return close == std::string_view::npos ? s.size() : close + tag.size();
  }
  return i;
}

}  // namespace

std::string number_placeholders(std::string_view sql, int& count) {
  std::string out;
  out.reserve(sql.size() + 8);
  count = 0;
  std::size_t i = 0;
  while (i < sql.size()) {
    const std::size_t end = verbatim_end(sql, i);
    if (end > i) {
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (sql[i] == '?') {
      out += '$' + std::to_string(++count);
      ++i;
    } else {
      out += sql[i++];
    }
  }
  return out;
}

}  // namespace pgw52
