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
      {"", ""},
      {"Orden 12 \xE9", "Orden 12 \xC3\xA9"},  // plain text, then a letter that is not
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_utf8(c.in), c.out) << c.in;
    std::string scratch;
    EXPECT_EQ(utf8_view(c.in, scratch), c.out) << c.in;
  }
}

TEST(Cp1252, PlainAsciiIsTakenAsItIsWithoutACopy) {
  const std::string plain = "CHEQUE 000123";
  std::string scratch;
  const std::string_view seen = utf8_view(plain, scratch);
  EXPECT_EQ(seen.data(), plain.data());
  EXPECT_TRUE(scratch.empty());
}

}  // namespace
}  // namespace pgw52
