#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/line_splitting.hpp"

using namespace pgw52;

namespace {

std::string rep(std::size_t n, char c) { return std::string(n, c); }

std::vector<std::string> description_lines(const std::string& text) {
  Str<255> d;
  d = text;
  std::array<Str<100>, 10> lines;
  for (auto& l : lines) l = "left from the last order";
  PARTIR_DESCRIPCION(d, lines);
  std::vector<std::string> out;
  for (const auto& l : lines) {
    EXPECT_EQ(l.view().size(), 100u);
    out.emplace_back(l.clipped());
  }
  return out;
}

// Ten lines: the given ones, then blanks.
std::vector<std::string> ten(std::vector<std::string> lines) {
  lines.resize(10);
  return lines;
}

// The ten observation lines with a guard behind them that must stay untouched.
struct Observations {
  std::array<CStr<100>, 10> lines;
  char guard[128];
};

std::vector<std::string> observation_lines(std::string_view text, Long& enters) {
  Observations o;
  for (auto& l : o.lines) l = "left from the last order";
  std::memset(o.guard, 'G', sizeof o.guard);
  enters = -1;
  PARTIR_OBSERVACIONES(text, enters, o.lines);
  EXPECT_EQ(std::string(o.guard, sizeof o.guard), rep(sizeof o.guard, 'G'));
  std::vector<std::string> out;
  for (const auto& l : o.lines) out.emplace_back(l.view());
  return out;
}

}  // namespace

TEST(LineSplitting, DescriptionBreaksAfterCommasWithinNinetyPerLine) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string x50 = rep(50, 'X'), y50 = rep(50, 'Y');
  const std::string with_commas_90 = rep(40, 'A') + ", " + rep(45, 'B') + ", C";
  const Case cases[] = {
      {rep(25, 'D'), {rep(25, 'D')}},
      {with_commas_90, {with_commas_90}},
      {x50 + ", " + y50 + ", " + rep(10, 'Z'), {x50 + ",", " " + y50 + ", " + rep(10, 'Z')}},
      // First comma past 90: line 1 stays blank; past 180: lines 1 and 2 stay blank.
      {rep(94, 'A') + ", B", {"", rep(94, 'A') + ", B"}},
      {rep(200, 'A') + ", B", {"", "", rep(100, 'A')}},
      // A comma exactly at 90 still ends line 1, and the text after it follows on line 1.
      {rep(89, 'A') + ", B" + rep(10, 'C'), {rep(89, 'A') + ", B" + rep(8, 'C')}},
      // A piece that overflows loses its end, and later pieces are lost with it.
      {rep(30, 'X') + ", " + rep(120, 'Y') + ", " + rep(20, 'Z'), {rep(30, 'X') + ",", " " + rep(99, 'Y')}},
      {rep(95, 'A'), {rep(95, 'A')}},
      {rep(120, 'A'), {rep(100, 'A')}},
      // Trailing blanks do not count towards the length.
      {rep(90, 'A') + rep(20, ' '), {rep(90, 'A')}},
      // A last comma ends the text: nothing is appended after it.
      {rep(60, 'A') + "," + rep(60, 'B') + ",", {rep(60, 'A') + ",", rep(60, 'B') + ","}},
  };
  for (const auto& c : cases) EXPECT_EQ(description_lines(c.text), ten(c.lines)) << c.text;
}

TEST(LineSplitting, CountsCarriageReturnsSkippingTheCharacterAfterEach) {
  struct Case {
    std::string text;
    Long enters;
  };
  const Case cases[] = {
      {"", 0},
      {"uno", 0},
      {"uno\r\ndos\r\ntres", 2},
      {"uno\r\n\r\ndos", 2},
      {"uno\r\r\ndos", 1},  // the second return stands where the line feed is skipped
      {"uno\rdos", 1},
      {"uno\r\n", 1},
  };
  for (const auto& c : cases) {
    Long enters = -1;
    CONTAR_ENTERS(c.text, enters);
    EXPECT_EQ(enters, c.enters) << c.text;
  }
}

TEST(LineSplitting, ObservationsBreakAtLineBreaks) {
  struct Case {
    std::string text;
    Long enters;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 0, {}},
      {rep(40, 'o'), 0, {rep(40, 'o')}},
      {rep(150, 'o'), 0, {rep(99, 'o')}},
      {"uno\r\ndos\r\ntres", 2, {"uno", "dos", "tres"}},
      {"uno\r\n\r\ndos", 2, {"uno", "", "dos"}},
      {"uno\r\ndos\r\n", 2, {"uno", "dos", ""}},
      {"uno\r\n\tdos\r\ntres", 2, {"uno", "", "tres"}},
      {"uno\rdos", 1, {"uno", "os"}},
      {"uno   \r\n  dos  ", 1, {"uno", "  dos"}},
      {rep(99, 'o') + " p\r\nq", 1, {rep(99, 'o'), "q"}},
  };
  for (const auto& c : cases) {
    Long enters = -1;
    EXPECT_EQ(observation_lines(c.text, enters), ten(c.lines)) << c.text;
    EXPECT_EQ(enters, c.enters) << c.text;
  }
}

TEST(LineSplitting, ObservationsKeepTenLinesAndDropTheRest) {
  std::string text;
  std::vector<std::string> first_ten;
  for (int i = 1; i <= 12; ++i) {
    if (i > 1) text += "\r\n";
    text += "linea " + std::to_string(i);
    if (i <= 10) first_ten.push_back("linea " + std::to_string(i));
  }
  Long enters = -1;
  EXPECT_EQ(observation_lines(text, enters), first_ten);
  EXPECT_EQ(enters, 11);
}
