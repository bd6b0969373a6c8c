#include "support/pdf_words.hpp"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>

namespace pgw52::test {
namespace {

constexpr double kUnitsPerPoint = 1000.0 / 72.0;

std::string output_of(const std::string& command, int& status) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = ::pclose(p);
  return out;
}

// pdftotext writes the five XML entities in words.
std::string unescaped(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::string(from).size(), to);
  return s;
}

}  // namespace

bool have_pdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

std::vector<PdfWord> pdf_words(const std::string& pdf) {
  int status = 0;
  const std::string html = output_of("pdftotext -f 1 -l 1 -bbox '" + pdf + "' - 2>/dev/null", status);
  if (status != 0) throw std::runtime_error("pdftotext cannot read " + pdf);
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> out;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    out.push_back({unescaped(m[5]), std::stod(m[1]) * kUnitsPerPoint, std::stod(m[2]) * kUnitsPerPoint,
                   std::stod(m[3]) * kUnitsPerPoint, std::stod(m[4]) * kUnitsPerPoint});
  }
  return out;
}

}  // namespace pgw52::test
