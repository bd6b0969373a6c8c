/*
 * Turns an amount into Spanish words by rounding it to whole units and splitting those into
 * groups. MONTOESC separates the millions from the rest, add_below_million separates the
 * thousands, and add_below_thousand reads the word tables. They all append to one string through
 * add_word, which puts the blanks between words.
 */
#include "services/montoesc.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <charconv>

namespace pgw52 {

Real round_units(Real amount) {
  if (!std::isfinite(amount)) return amount;
  const Real magnitude = std::fabs(amount);
  Real whole;
  if (magnitude >= 1e15) {
    whole = std::round(magnitude);  // no fraction left at this size
  } else {
    // Fixed notation with 15 significant digits, so that an amount such as
    // 1234.4999999999998 (a sum of 1000.1 and 234.4) counts as 1234.5.
    const int int_digits = magnitude < 1.0 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    // Digits before and after the point add up to 15: 1234.4999999999998 has 4 before it, so 11
    // decimals are written and the text is 1234.50000000000, whose first decimal takes it up to
    // 1235. From 14 digits on one decimal is kept, because the test below needs one to look at.
    const int decimals = int_digits >= 14 ? 1 : 15 - int_digits;
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::fixed, decimals).ptr;
    std::uint64_t integer = 0;
    const char* c = text;
    for (; c != end && *c != '.'; ++c) integer = integer * 10 + std::uint64_t(*c - '0');
    if (c != end && c + 1 != end && c[1] >= '5') ++integer;
    whole = Real(integer);
  }
  // Zero returns early, so that -0.3 gives +0 and not -0.
  if (whole == 0.0) return 0.0;
  return amount < 0 ? -whole : whole;
}

namespace {

// Units 0 to 29 before a noun: UN, VEINTIUN (never UNO, VEINTIUNO).
constexpr std::array<const char*, 30> kUnits = {
    "",           "UN",         "DOS",        "TRES",         "CUATRO",      "CINCO",      "SEIS",
    "SIETE",      "OCHO",       "NUEVE",      "DIEZ",         "ONCE",        "DOCE",       "TRECE",
    "CATORCE",    "QUINCE",     "DIECISEIS",  "DIECISIETE",   "DIECIOCHO",   "DIECINUEVE", "VEINTE",
    "VEINTIUN",   "VEINTIDOS",  "VEINTITRES", "VEINTICUATRO", "VEINTICINCO", "VEINTISEIS", "VEINTISIETE",
    "VEINTIOCHO", "VEINTINUEVE"};

constexpr std::array<const char*, 10> kTens = {"",          "",        "",        "TREINTA", "CUARENTA",
                                               "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};

constexpr std::array<const char*, 10> kHundreds = {
    "",           "CIENTO",      "DOSCIENTOS",  "TRESCIENTOS", "CUATROCIENTOS",
    "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};

void add_word(std::string& out, std::string_view word) {
  if (word.empty()) return;
  if (!out.empty()) out += ' ';
  out += word;
}

// 1 to 999, in the form used before a noun.
void add_below_thousand(std::string& out, unsigned n) {
  // CIEN is for exactly 100; 101 is CIENTO UN. add_word skips the empty table entries, so 200 adds
  // just DOSCIENTOS.
  if (n == 100) {
    add_word(out, "CIEN");
    return;
  }
  add_word(out, kHundreds[n / 100]);
  const unsigned rest = n % 100;
  if (rest < 30) {
    add_word(out, kUnits[rest]);
  } else {
    add_word(out, kTens[rest / 10]);
    if (rest % 10 != 0) {
      add_word(out, "Y");
      add_word(out, kUnits[rest % 10]);
    }
  }
}

// 1 to 999,999: thousands say MIL, never UN MIL.
void add_below_million(std::string& out, unsigned n) {
  const unsigned thousands = n / 1000;
  if (thousands == 1) {
    add_word(out, "MIL");
  } else if (thousands > 1) {
    add_below_thousand(out, thousands);
    add_word(out, "MIL");
  }
  if (n % 1000 != 0) add_below_thousand(out, n % 1000);
}

}  // namespace

std::string MONTOESC(Real amount) {
  const Real rounded = round_units(amount);
  // Tested after rounding: -0.3 is accepted as zero, and 999999999999.4 still fits. The bounds
  // also keep the cast to an unsigned integer valid.
  if (!std::isfinite(rounded) || rounded < 0 || rounded > MAX_CHECK_AMOUNT) return {};
  const auto units = static_cast<std::uint64_t>(rounded);
  if (units == 0) return "CERO PESOS M/CTE";

  // Millions up to 999,999 of them: MIL MILLONES is 10^9.
  const auto millions = static_cast<unsigned>(units / 1000000);
  const auto below = static_cast<unsigned>(units % 1000000);
  std::string out;
  if (millions == 1) {
    add_word(out, "UN MILLON");
  } else if (millions > 1) {
    add_below_million(out, millions);
    add_word(out, "MILLONES");
  }
  if (below != 0) {
    add_below_million(out, below);
  } else {
    // Units are not zero here, so nothing below a million means at least one whole million:
    // 2000000 gives DOS MILLONES DE PESOS M/CTE.
    add_word(out, "DE");
  }
  add_word(out, units == 1 ? "PESO M/CTE" : "PESOS M/CTE");
  return out;
}

}  // namespace pgw52
