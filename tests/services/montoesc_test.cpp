/*
 * Checks MONTOESC, which writes a peso amount in Spanish words for a check, and round_units, which
 * rounds an amount to whole units. Words are given for amounts that round to 0 up to
 * 999,999,999,999; for the rejected amounts the result is an empty text and not an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/montoesc.hpp"

using namespace pgw52;

namespace {

struct WordsCase {
  Real amount;
  const char* words;
};

// Written from the rules of the language, not taken from any converter.
const WordsCase kWords[] = {
    {0, "CERO PESOS M/CTE"},
    {1, "UN PESO M/CTE"},
    {2, "DOS PESOS M/CTE"},
    {15, "QUINCE PESOS M/CTE"},
    {16, "DIECISEIS PESOS M/CTE"},
    {20, "VEINTE PESOS M/CTE"},
    {21, "VEINTIUN PESOS M/CTE"},
    {22, "VEINTIDOS PESOS M/CTE"},
    {29, "VEINTINUEVE PESOS M/CTE"},
    {30, "TREINTA PESOS M/CTE"},
    {31, "TREINTA Y UN PESOS M/CTE"},
    {99, "NOVENTA Y NUEVE PESOS M/CTE"},
    {100, "CIEN PESOS M/CTE"},
    {101, "CIENTO UN PESOS M/CTE"},
    {116, "CIENTO DIECISEIS PESOS M/CTE"},
    {500, "QUINIENTOS PESOS M/CTE"},
    {721, "SETECIENTOS VEINTIUN PESOS M/CTE"},
    {999, "NOVECIENTOS NOVENTA Y NUEVE PESOS M/CTE"},
    {1000, "MIL PESOS M/CTE"},
    {1001, "MIL UN PESOS M/CTE"},
    {1100, "MIL CIEN PESOS M/CTE"},
    {2000, "DOS MIL PESOS M/CTE"},
    {21000, "VEINTIUN MIL PESOS M/CTE"},
    {31031, "TREINTA Y UN MIL TREINTA Y UN PESOS M/CTE"},
    {100000, "CIEN MIL PESOS M/CTE"},
    {101000, "CIENTO UN MIL PESOS M/CTE"},
    {555555, "QUINIENTOS CINCUENTA Y CINCO MIL QUINIENTOS CINCUENTA Y CINCO PESOS M/CTE"},
    {1000000, "UN MILLON DE PESOS M/CTE"},
    {1000001, "UN MILLON UN PESOS M/CTE"},
    {1000100, "UN MILLON CIEN PESOS M/CTE"},
    {1234567, "UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE PESOS M/CTE"},
    {2000000, "DOS MILLONES DE PESOS M/CTE"},
    {21000000, "VEINTIUN MILLONES DE PESOS M/CTE"},
    {100000000, "CIEN MILLONES DE PESOS M/CTE"},
    {1000000000, "MIL MILLONES DE PESOS M/CTE"},
    {1000001000, "MIL MILLONES MIL PESOS M/CTE"},
    {1001000000, "MIL UN MILLONES DE PESOS M/CTE"},
    {2500000000, "DOS MIL QUINIENTOS MILLONES DE PESOS M/CTE"},
    {21000000000, "VEINTIUN MIL MILLONES DE PESOS M/CTE"},
    {999999999999, "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES "
                   "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE PESOS M/CTE"},
    // The amount is rounded to whole units first, an exact half upwards.
    {1234.5, "MIL DOSCIENTOS TREINTA Y CINCO PESOS M/CTE"},
    {1234.49, "MIL DOSCIENTOS TREINTA Y CUATRO PESOS M/CTE"},
    {0.4, "CERO PESOS M/CTE"},
    {0.5, "UN PESO M/CTE"},
    {-0.4, "CERO PESOS M/CTE"},
};

}  // namespace

TEST(Montoesc, WordsFollowTheRulesOfTheLanguage) {
  for (const auto& c : kWords) EXPECT_EQ(MONTOESC(c.amount), c.words) << "amount " << c.amount;
}

TEST(Montoesc, AmountsACheckCannotCarryGiveNoWords) {
  // Some values fail only once rounded: -0.6 becomes -1, and 999999999999.5 becomes 1000000000000,
  // one more than the largest amount with words. By contrast -0.4 rounds to zero and is accepted
  // in the table above.
  const Real rejected[] = {-1.0,
                           -0.6,
                           1e12,
                           999999999999.5,
                           5e15,
                           std::numeric_limits<Real>::quiet_NaN(),
                           std::numeric_limits<Real>::infinity()};
  for (const Real amount : rejected) EXPECT_EQ(MONTOESC(amount), "") << "amount " << amount;
}

// An amount that is a half in decimal may lie just below it in binary, so plain rounding of the
// binary value would turn 0.145 * 100 into 14 instead of 15. Negative halves go away from zero
// too: -2.5 gives -3.
TEST(Montoesc, RoundingIsDecimalWithHalvesAwayFromZero) {
  struct Case {
    Real in, out;
  };
  const Case cases[] = {
      {1234.5, 1235},
      {1234.49, 1234},
      {2.5, 3},
      {-2.5, -3},
      {-1234.49, -1234},
      {999.9999999, 1000},
      {1.005 * 1000, 1005},  // 1004.9999999999999 in binary, 1005 in decimal
      {0.145 * 100, 15},     // 14.499999999999998 in binary, 14.5 in decimal
      {123456789012.5, 123456789013},
  };
  // Exact comparison is fine here, as whole numbers of this size have an exact binary form.
  for (const auto& c : cases) EXPECT_EQ(round_units(c.in), c.out) << "amount " << c.in;
  // Negative zero equals zero in a comparison, so the sign has to be looked at separately. A
  // result of -0 could otherwise print with a minus sign.
  EXPECT_FALSE(std::signbit(round_units(-0.4)));
}
