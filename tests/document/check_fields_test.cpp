#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "document/check_fields.hpp"

using namespace pgw52;

namespace {

std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}
std::string rep(std::size_t n, char c) { return std::string(n, c); }

// The fields of one call, prefilled with leftovers of an earlier order.
struct Fields {
  CheckDate RPT;
  Real LOC_VALOR = -7;
  Str<100> LINMNT1, LINMNT2;
  Str<18> VLRNET;
  Fields() {
    RPT.ANOPAG = "XXXX";
    RPT.MESPAG = "XX";
    RPT.DIAPAG = "XX";
    LINMNT1 = rep(100, 'X');
    LINMNT2 = rep(100, 'X');
    VLRNET = rep(18, 'X');
  }
  void run(Long fecha, Real neto) { CAMPOS_CHEQUE(fecha, neto, RPT, LOC_VALOR, LINMNT1, LINMNT2, VLRNET); }
};

}  // namespace

TEST(CheckFields, DateFieldsArePlainLeftAlignedNumbers) {
  Fields f;
  f.run(day_number(2024, 3, 5), 10);
  EXPECT_EQ(f.RPT.DIAPAG.view(), "5 ");
  EXPECT_EQ(f.RPT.MESPAG.view(), "3 ");
  EXPECT_EQ(f.RPT.ANOPAG.view(), "2024");
  f.run(day_number(1999, 12, 31), 10);
  EXPECT_EQ(f.RPT.DIAPAG.view(), "31");
  EXPECT_EQ(f.RPT.MESPAG.view(), "12");
  EXPECT_EQ(f.RPT.ANOPAG.view(), "1999");
  f.run(day_number(1970, 1, 1), 10);  // a day like any other
  EXPECT_EQ(f.RPT.DIAPAG.view(), "1 ");
  EXPECT_EQ(f.RPT.MESPAG.view(), "1 ");
  EXPECT_EQ(f.RPT.ANOPAG.view(), "1970");
  f.run(0, 10);  // no date: nothing
  EXPECT_EQ(f.RPT.DIAPAG.view(), "  ");
  EXPECT_EQ(f.RPT.MESPAG.view(), "  ");
  EXPECT_EQ(f.RPT.ANOPAG.view(), "    ");
}

TEST(CheckFields, IndividualOrdersTakeTheirOwnDateAndAllOthersTheGlobalOne) {
  struct Case {
    const char* tipo;
    Long expected;
  };
  const Case cases[] = {{"N", 1}, {"N  ", 1}, {"n", 2}, {"", 2}, {" N", 2}, {"G", 2}};
  for (const auto& c : cases) EXPECT_EQ(FECHA_PAGO(c.tipo, 1, 2), c.expected) << c.tipo;
}

TEST(CheckFields, RoundedAmountInWordsAndFigures) {
  Fields f;
  f.run(day_number(2024, 3, 5), 1234.5);
  EXPECT_EQ(f.LOC_VALOR, 1235);
  EXPECT_EQ(f.LINMNT1.view(), padded("MIL DOSCIENTOS TREINTA Y CINCO PESOS M/CTE", 100));
  EXPECT_EQ(f.LINMNT2.view(), rep(100, ' '));
  EXPECT_EQ(f.VLRNET.view(), "****** 1,235******");
  f.run(day_number(2024, 3, 5), 1234.49);
  EXPECT_EQ(f.LOC_VALOR, 1234);
  EXPECT_EQ(f.VLRNET.view(), "****** 1,234******");
}

TEST(CheckFields, LongestWordsBreakAfterTheLastBlankWithinEighty) {
  Fields f;
  f.run(day_number(2024, 3, 5), 999999999999);
  EXPECT_EQ(f.LINMNT1.view(), padded("NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES ", 100));
  EXPECT_EQ(f.LINMNT2.view(), padded("NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE PESOS M/CTE", 100));
  EXPECT_EQ(f.VLRNET.view(), "* 999,999,999,999*");

  // The longest rest of all amounts: 81 characters, none of them lost.
  f.run(day_number(2024, 3, 5), 132454454454);
  EXPECT_EQ(f.LINMNT1.view(), padded("CIENTO TREINTA Y DOS MIL CUATROCIENTOS CINCUENTA Y CUATRO MILLONES ", 100));
  EXPECT_EQ(f.LINMNT2.view(),
            padded("CUATROCIENTOS CINCUENTA Y CUATRO MIL CUATROCIENTOS CINCUENTA Y CUATRO PESOS M/CTE", 100));
}

TEST(CheckFields, AmountsACheckCannotCarryPrintNoWordsAndOnlyAsterisks) {
  const Real amounts[] = {1e12, 999999999999.5, -1, -1234567, std::numeric_limits<Real>::quiet_NaN()};
  for (const Real amount : amounts) {
    Fields f;
    f.run(day_number(2024, 3, 5), amount);
    EXPECT_EQ(f.LINMNT1.view(), rep(100, ' ')) << amount;
    EXPECT_EQ(f.LINMNT2.view(), rep(100, ' ')) << amount;
    EXPECT_EQ(f.VLRNET.view(), rep(18, '*')) << amount;
  }
}

TEST(CheckFields, WordsAreCutAsTheCheckLinesRequire) {
  struct Case {
    std::string words, line1, line2;
  };
  const std::string a79 = rep(79, 'A');
  const Case cases[] = {
      // At most 80 characters: whole on line 1, even without a blank.
      {rep(80, 'A'), rep(80, 'A'), ""},
      {"CIEN PESOS M/CTE", "CIEN PESOS M/CTE", ""},
      // A blank exactly at position 80 is the cut.
      {a79 + " BBBBB", a79 + " ", "BBBBB"},
      // A word ending at 80 with its blank at 81 still moves to line 2.
      {rep(10, 'A') + " " + rep(69, 'B') + " CCC", rep(10, 'A') + " ", rep(69, 'B') + " CCC"},
      // No blank among the first 80: line 1 blank, all of it on line 2.
      {rep(85, 'A'), "", rep(85, 'A')},
      // More than 80 after the cut: line 2 keeps them all, up to its field's 100.
      {"AB " + rep(95, 'C'), "AB ", rep(95, 'C')},
      {"AB " + rep(200, 'C'), "AB ", rep(100, 'C')},
      // Leading blanks: the cut is found without them, line 2 is taken with them.
      {"   " + rep(10, 'A') + " " + rep(80, 'B'), rep(10, 'A') + " ", "AA " + rep(80, 'B')},
      {rep(10, ' ') + rep(75, 'A'), rep(75, 'A'), rep(5, 'A')},
  };
  for (const auto& c : cases) {
    Str<100> l1, l2;
    l1 = rep(100, 'X');
    l2 = rep(100, 'X');
    split_words(c.words, l1, l2);
    EXPECT_EQ(l1.view(), padded(c.line1, 100)) << c.words;
    EXPECT_EQ(l2.view(), padded(c.line2, 100)) << c.words;
  }
}

TEST(CheckFields, PictureNDollar16) {
  struct Case {
    Real value;
    std::string text;
  };
  const Case cases[] = {
      {1234567, rep(6, ' ') + "$1,234,567"}, {0, rep(14, ' ') + "$0"},           {999, rep(12, ' ') + "$999"},
      {1000, rep(10, ' ') + "$1,000"},       {1234.5, rep(10, ' ') + "$1,235"},  {999999999999, "$999,999,999,999"},
      {-1234, rep(9, ' ') + "-$1,234"},      {-99999999999, "-$99,999,999,999"}, {1e12, rep(16, '#')},
      {-100000000000, rep(16, '#')},
  };
  for (const auto& c : cases) EXPECT_EQ(format_N_dollar16(c.value), c.text) << c.value;
}

TEST(CheckFields, FiguresAreCentredBetweenAsteriskGuards) {
  struct Case {
    Real value;
    const char* vlrnet;
  };
  const Case cases[] = {
      {1234567, "**** 1,234,567****"}, {123456, "***** 123,456*****"},
      {12345, "***** 12,345******"},  // odd free positions: the extra one on the right
      {0, "******** 0********"},       {999999999999, "* 999,999,999,999*"},
  };
  for (const auto& c : cases) {
    Str<18> v;
    guard_figures(c.value, v);
    EXPECT_EQ(v.view(), c.vlrnet) << c.value;
  }
}
