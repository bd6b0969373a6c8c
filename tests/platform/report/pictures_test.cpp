/*
 * Checks how a report picture turns a field's value into the characters shown. A table pairs a
 * picture with a value, given as text or as a number, and the exact string that parse_picture and
 * format_picture must produce between them. A second test feeds malformed pictures to
 * parse_picture alone and looks at the exception.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/report/pictures.hpp"

using namespace pgw52;

namespace {

// Carries characters only, so a numeric picture has to read the number out of them, as " 5 " under
// "n4b".
FieldValue text(std::string s) { return FieldValue{std::move(s)}; }
FieldValue number(Real x) { return FieldValue{"", x, true}; }

struct Case {
  const char* picture;
  FieldValue value;
  const char* shown;
};

}  // namespace

TEST(Pictures, ShowValuesAsTheReportDefines) {
  // Width counts commas, sign and "$": 1,234,567.89 takes 12 of 15 positions and gets three blanks
  // in front. Rounding precedes the zero test, so 0.004 becomes 0.00 and "B" blanks it.
  const Case cases[] = {
      {"s2", text("DB"), "DB"},
      {"s2", text("CRX"), "CR"},
      {"s12", text("OPERADORLARGO01"), "OPERADORLARG"},
      {"s16", text(""), ""},
      {"n4b", text("2026"), "2026"},
      {"n4b", text(" 5 "), "   5"},
      {"n2b", text("5 "), " 5"},  // day 5: no leading zero
      {"n2b", text("3"), " 3"},
      {"n2b", text("12"), "12"},
      {"n2b", text("0"), ""},  // blank when zero
      {"n2b", text(""), ""},
      {"n2b", text("abc"), ""},
      {"n2b", text("123"), "123"},  // too large: shown in full, never cut digits
      {"n4b", number(7), "   7"},
      {"N15.2B", number(1234567.891), "   1,234,567.89"},
      {"N15.2B", number(999999999.99), " 999,999,999.99"},
      {"N15.2B", number(999.995), "       1,000.00"},
      {"N15.2B", number(-1234.5), "      -1,234.50"},
      {"N15.2B", number(0.75), "           0.75"},
      {"N15.2B", number(0), ""},
      {"N15.2B", number(0.004), ""},
      {"N15.2B", number(1e9), "1,000,000,000.00"},  // widened past its 15 positions
      {"N15.2B", number(-999999999999.99), "-999,999,999,999.99"},
      {"N15.2B", number(1e17), "###############"},  // beyond what a report shows
      {"N15.2B", text("  1500.5"), "       1,500.50"},
      {"n6.1", number(0), "   0.0"},  // without "b" a zero shows
      {"N$16", number(1234567), "      $1,234,567"},
      {"N$16", number(999999999999.0), "$999,999,999,999"},
      {"N$16", number(1e12), "$1,000,000,000,000"},
      {"N$16", number(0), "              $0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_picture(parse_picture(c.picture), c.value), c.shown) << c.picture << " \"" << c.value.text << "\"";
}

TEST(Pictures, UnknownPicturesAreRefusedByName) {
  for (const char* bad : {"", "s", "s0", "x5", "n15.2Bx", "N$", "n2.2", "s-3", "s$5"}) {
    try {
      parse_picture(bad);
      // Reached only when nothing was thrown; it does not end the loop, so the remaining pictures
      // are still tried.
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + bad + "\""), std::string::npos) << e.what();
    }
  }
}
