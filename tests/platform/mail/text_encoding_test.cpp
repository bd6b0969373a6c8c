/*
 * Tests the text conversions a mail needs: Windows-1252 to UTF-8, header values to folded ASCII,
 * and bytes to Base64. The header test chains the first two.
 */
#include "platform/mail/text_encoding.hpp"

#include <gtest/gtest.h>

namespace pgw52 {
namespace {

TEST(MailTextEncoding, Windows1252BecomesUtf8) {
  struct Case {
    std::string in, out;
  };
  // Byte F1 is code point U+00F1, which UTF-8 splits into C3 B1; 80 is the euro sign, U+20AC, and
  // needs three bytes. Literals are split where a hex digit would otherwise join the escape before
  // it.
  const Case cases[] = {
      {"Pago", "Pago"},
      {"Compa\xF1\xED" "a", "Compa\xC3\xB1\xC3\xAD" "a"},
      {"\x80 10", "\xE2\x82\xAC 10"},             // euro sign
      {"\x93" "x" "\x94", "\xE2\x80\x9Cx\xE2\x80\x9D"},  // curly quotes
      {"\x81", "\xC2\x81"},                       // unassigned byte: its C1 control, as in the database
      {"\xFF", "\xC3\xBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_from_1252(c.in), c.out) << c.in;
}

TEST(MailTextEncoding, HeaderValuesStayAsciiAndShort) {
  EXPECT_EQ(encode_header_value("Subject", "Pago No. 12"), "Pago No. 12");
  // 86 characters, 166 bytes in UTF-8, so the value cannot fit on one line and has to be folded.
  const std::string long_utf8 = utf8_from_1252(std::string(40, '\xF1') + " pago " + std::string(40, '\xE9'));
  const std::string encoded = encode_header_value("Subject", long_utf8);
  const std::string header = "Subject: " + encoded;
  std::size_t line_start = 0;
  // Runs one step past the end so that the last line is measured as well. The field name is
  // included, because it takes up room on the first line.
  for (std::size_t i = 0; i <= header.size(); ++i) {
    if (i == header.size() || header[i] == '\r') {
      EXPECT_LE(i - line_start, 76u);
      line_start = i + 2;
    } else {
      EXPECT_LT(static_cast<unsigned char>(header[i]), 0x80);
    }
  }
  EXPECT_NE(encoded.find("=?UTF-8?B?"), std::string::npos);
}

// Lengths 0 to 4 cover each remainder by three: one byte left over gives two padding signs, two
// give one, none gives none.
TEST(MailTextEncoding, Base64) {
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
  EXPECT_EQ(base64("foob"), "Zm9vYg==");
}

}  // namespace
}  // namespace pgw52
