// Whole numbers read as they are typed: plain decimal digits only.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/decimal.hpp"

using namespace pgw52;

TEST(Decimal, OnlyPlainDigitsWithinTheRangeAreANumber) {
  constexpr DecimalRange cheques{1, 9'999'999'999'999'999};
  constexpr DecimalRange offsets{-32767, 32767};
  constexpr DecimalRange wide{INT64_MIN, INT64_MAX};
  struct Case {
    const char* text;
    DecimalRange range;
    std::optional<Int64> read;
  } cases[] = {
      {"1001", cheques, 1001},
      {"01001", cheques, 1001},  // leading zeros name the same number, never octal
      {"0009", cheques, 9},
      {"9999999999999999", cheques, 9'999'999'999'999'999},
      {"10000000000000000", cheques, std::nullopt},  // one digit more than a cheque number holds
      {"0", cheques, std::nullopt},
      {"-5", cheques, std::nullopt},
      {"-0", cheques, std::nullopt},  // no sign where the range has no number below 0
      {"-32767", offsets, -32767},
      {"-032767", offsets, -32767},
      {"32768", offsets, std::nullopt},
      {"-", offsets, std::nullopt},
      {"", cheques, std::nullopt},
      {"0x3E9", cheques, std::nullopt},
      {"0X3e9", cheques, std::nullopt},
      {"0b11", cheques, std::nullopt},
      {"0o17", cheques, std::nullopt},
      {"1e3", cheques, std::nullopt},
      {"1E3", cheques, std::nullopt},
      {"1_000", cheques, std::nullopt},
      {"1'000", cheques, std::nullopt},
      {"1,000", cheques, std::nullopt},
      {"1.0", cheques, std::nullopt},
      {"+5", cheques, std::nullopt},
      {" 5", cheques, std::nullopt},
      {"5 ", cheques, std::nullopt},
      {"10 01", cheques, std::nullopt},
      {"1001\n", cheques, std::nullopt},
      {"١٢", cheques, std::nullopt},  // digits of another script
      {"9223372036854775807", wide, INT64_MAX},
      {"-9223372036854775808", wide, INT64_MIN},
      {"9223372036854775808", wide, std::nullopt},  // beyond 64 bits, never wrapped round
      {"-9223372036854775809", wide, std::nullopt},
      {"99999999999999999999999999", wide, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_decimal(c.text, c.range), c.read);
  }
}
