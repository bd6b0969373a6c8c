/*
 * Reads word boxes and page counts from a PDF by running poppler's command line tools and matching
 * their output with regular expressions. pdf_words() converts the boxes from points to thousandths
 * of an inch, the unit in which worst_miss() compares a designed page with a calibrated one. The
 * PDF's path goes into a shell command between single quotes, so it must not contain one.
 */
#include "support/pdf_words.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <regex>
#include <stdexcept>

namespace pgw52::test {
namespace {

// A point is 1/72 inch: 72 points become 1000 units and 36 become 500.
constexpr double kUnitsPerPoint = 1000.0 / 72.0;

std::string output_of(const std::string& command, int& status) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // This is the raw wait status, not an exit code; callers compare it with 0, which means a normal
  // end with exit code 0.
  status = ::pclose(p);
  return out;
}

// pdftotext writes the five XML entities in words.
std::string unescaped(std::string s) {
  // The ampersand comes last: "&amp;lt;" stands for the text "&lt;", and replacing it first would
  // turn that into "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::string(from).size(), to);
  return s;
}

}  // namespace

bool have_pdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

std::vector<PdfWord> pdf_words(const std::string& pdf, int page) {
  int status = 0;
  const std::string n = std::to_string(page);
  const std::string html = output_of("pdftotext -f " + n + " -l " + n + " -bbox '" + pdf + "' - 2>/dev/null", status);
  if (status != 0) throw std::runtime_error("pdftotext cannot read " + pdf);
  // Built once, as compiling a regex is slow. The groups are left, top, right, bottom and text,
  // the order in which PdfWord takes its numbers.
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

int pdf_page_count(const std::string& pdf) {
  int status = 0;
  const std::string info = output_of("pdfinfo '" + pdf + "' 2>/dev/null", status);
  std::smatch m;
  // "Pages:" must begin a line, so the same word inside a document title is not taken for the
  // count.
  if (status != 0 || !std::regex_search(info, m, std::regex(R"((?:^|\n)Pages:\s+([0-9]+))")))
    throw std::runtime_error("pdfinfo cannot read " + pdf);
  return std::stoi(m[1]);
}

double worst_miss(const std::vector<PdfWord>& designed, const std::vector<PdfWord>& moved, const PageCalibration& c) {
  constexpr double kLost = std::numeric_limits<double>::infinity();
  if (moved.size() != designed.size()) return kLost;
  // A moved word can be matched once, so two equal words on the page need two partners.
  std::vector<bool> used(moved.size());
  double worst = 0;
  for (const PdfWord& d : designed) {
    double nearest = kLost;
    std::size_t found = 0;
    for (std::size_t i = 0; i < moved.size(); ++i) {
      const PdfWord& m = moved[i];
      if (used[i] || m.text != d.text) continue;
      // The miss of a pair is its worst edge: edges off by 1, 3, 0 and 2 units give 3. This
      // catches a wrong size as well as a wrong place.
      const double miss = std::max({std::abs(m.left - c.x(d.left)), std::abs(m.right - c.x(d.right)),
                                    std::abs(m.top - c.y(d.top)), std::abs(m.bottom - c.y(d.bottom))});
      if (miss < nearest) nearest = miss, found = i;
    }
    // No unused word has this text. With equal counts this also covers a word that was replaced by
    // another.
    if (nearest == kLost) return kLost;
    used[found] = true;
    worst = std::max(worst, nearest);
  }
  return worst;
}

}  // namespace pgw52::test
