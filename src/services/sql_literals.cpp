/*
 * Scans a statement once, copying it through except for single-quoted literals, which become "?"
 * while their unescaped texts are collected in the same order.
 */
#include "services/sql_literals.hpp"

namespace pgw52 {

std::string parameterize_literals(std::string_view sql, std::vector<std::string>& values) {
  std::string out;
  std::vector<std::string> found;
  out.reserve(sql.size());
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '"') {  // quoted identifier: copied as it stands
      // A doubled quote inside an identifier needs no case of its own: "a""b" is copied as two
      // adjacent pieces, with the same result.
      const std::size_t end = sql.find('"', i + 1);
      if (end == std::string_view::npos) return std::string(sql);
      out.append(sql.substr(i, end - i + 1));
      i = end;
      continue;
    }
    if (c != '\'') {
      out += c;
      continue;
    }
    std::string value;
    std::size_t j = i + 1;
    bool closed = false;
    while (j < sql.size()) {
      if (sql[j] == '\'') {
        if (j + 1 < sql.size() && sql[j + 1] == '\'') {
          value += '\'';
          j += 2;
          continue;
        }
        closed = true;
        break;
      }
      value += sql[j++];
    }
    // Literals found so far are dropped here and `values` stays untouched.
    if (!closed) return std::string(sql);
    found.push_back(std::move(value));
    out += '?';
    // `j` is on the closing quote; the loop's ++i steps past it.
    i = j;
  }
  values = std::move(found);
  return out;
}

}  // namespace pgw52
