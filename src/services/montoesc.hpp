// The amount of a check written in words, as the check prints it.
#pragma once

#include <string>

#include "data/fields.hpp"

namespace pgw52 {

// Largest amount, in whole units, that a check can carry in words and figures.
inline constexpr Real MAX_CHECK_AMOUNT = 999999999999.0;

// Rounds an amount to whole currency units the way checks do: decimal rounding
// on the amount's first 15 significant digits, an exact half away from zero
// (1234.5 -> 1235, 1234.49 -> 1234). A result of zero is always +0.
Real round_units(Real amount);

// The amount in words in upper-case Spanish without accents, ending in
// "PESOS M/CTE" ("UN PESO M/CTE" for 1, "DE PESOS" right after an exact
// MILLON or MILLONES): 1234567 gives "UN MILLON DOSCIENTOS TREINTA Y CUATRO
// MIL QUINIENTOS SESENTA Y SIETE PESOS M/CTE".
// The amount is rounded with round_units first. An amount that a check cannot
// carry (negative after rounding, above MAX_CHECK_AMOUNT, or not a number)
// gives an empty text, so that a check never prints wrong words.
std::string MONTOESC(Real amount);

}  // namespace pgw52
