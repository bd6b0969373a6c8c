#include "data/cp1252.hpp"

#include <gtest/gtest.h>

namespace pgw52 {
namespace {

TEST(Cp1252, Windows1252BecomesUtf8) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Pago", "Pago"},
      {"Compa\xF1\xED"
       "a",
       "Compa\xC3\xB1\xC3\xAD"
       "a"},
      {"\x80 10", "\xE2\x82\xAC 10"},  // euro sign
      {"\x93"
       "x"
       "\x94",
       "\xE2\x80\x9Cx\xE2\x80\x9D"},  // curly quotes
      {"\x81", "\xC2\x81"},           // unassigned byte: its C1 control, as in the database
      {"\xFF", "\xC3\xBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_utf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace pgw52
