/*
 * Pins down the byte layout of the fixed-size text fields, the rules for comparing their contents,
 * and the day numbers that stand for dates. In those numbers 0 is kept for "no date", so no
 * calendar day may map to it.
 */
#include <gtest/gtest.h>

#include "data/fields.hpp"

using namespace pgw52;

// A full field has no terminator, so its bytes are read with an explicit length.
TEST(Fields, StringIsBlankPaddedAndCut) {
  Str<5> s;
  s.set("ab");
  EXPECT_EQ(std::string(s.b, 5), "ab   ");
  s.set("abcdefg");
  EXPECT_EQ(std::string(s.b, 5), "abcde");
  EXPECT_EQ(s.clipped(), "abcde");
}

TEST(Fields, CStringKeepsItsTerminatorInsideItsBytes) {
  CStr<21> c;
  c.set(std::string(30, 'x'));
  EXPECT_EQ(c.view().size(), 20u);
  EXPECT_EQ(c.b[20], '\0');
}

// A long field written again and again over a cleared one ends byte for byte
// as if set whole.
TEST(Fields, ACStringSetOverItsTextHoldsTheBytesOfASetOne) {
  // Going from "SELECT 1" to "SEL" would leave old letters behind the terminator if only the new
  // text were written. All 12 bytes are compared because view() would not show them.
  CStr<12> over, whole;
  over.clear();
  for (const std::string& text :
       {std::string("SELECT 1"), std::string("SEL"), std::string(""), std::string(20, 'x'), std::string("AB")}) {
    SCOPED_TRACE(text);
    over.set_over(text);
    whole.set(text);
    EXPECT_EQ(std::string(over.b, 12), std::string(whole.b, 12));
  }
}

TEST(Fields, TextRules) {
  EXPECT_TRUE(same_text("N ", "N"));
  EXPECT_FALSE(same_text("n", "N"));
  EXPECT_TRUE(same_text_nocase("email  ", "EMAIL"));
  EXPECT_EQ(upper_1252("d\xe9jalo"), "D\xc9JALO");
}

TEST(Fields, DayNumbersRoundTrip) {
  const Long n = day_number(2024, 3, 5);
  const Ymd d = calendar_date(n);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 5);
  EXPECT_EQ(iso_date(n), "2024-03-05");
  Long back = 0;
  ASSERT_TRUE(parse_iso_date("2024-03-05", back));
  EXPECT_EQ(back, n);
  EXPECT_FALSE(parse_iso_date("2024-13-05", back));
}

TEST(Fields, EveryCalendarDayIsADateAndOnlyAnEmptyTextIsNoDate) {
  for (const char* text : {"1970-01-01", "1969-12-31", "0001-01-01", "9999-12-31"}) {
    SCOPED_TRACE(text);
    Long n = 0;
    ASSERT_TRUE(parse_iso_date(text, n));
    EXPECT_NE(n, 0);
    EXPECT_EQ(iso_date(n), text);
  }
  // Keeping 0 free must not open a gap around 1970.
  EXPECT_EQ(day_number(1970, 1, 1) + 1, day_number(1970, 1, 2));
  // Starting from 7 shows that an empty text really writes 0.
  Long n = 7;
  ASSERT_TRUE(parse_iso_date("", n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(iso_date(0), "");
  EXPECT_FALSE(parse_iso_date("0000-12-31", n));  // the day before day 1 would read as no date
}
