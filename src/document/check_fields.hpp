// The check's date and amount fields, filled once for each order that reaches the check.
#pragma once

#include <string>
#include <string_view>

#include "data/fields.hpp"

namespace pgw52 {

// The payment date as the check and the voucher print it (the group RPT).
struct CheckDate {
  Str<4> ANOPAG;
  Str<2> MESPAG;
  Str<2> DIAPAG;
};

// Width of the first line of the amount in words.
inline constexpr std::size_t WORDS_LINE_WIDTH = 80;
// Width of the amount in figures between its asterisk guards.
inline constexpr std::size_t FIGURES_WIDTH = 18;

// The payment date of an order: `CIG:FECHA` for an individual order (kind
// exactly "N", trailing blanks ignored), `CIGT:FECHA` for any other kind.
Long FECHA_PAGO(std::string_view tipo, Long cig_fecha, Long cigt_fecha);

// Fills the check date and amount fields from the payment date (a day number)
// and the order amount:
//  - RPT: day, month and year as plain numbers, left-aligned ("5 ", "3 ",
//    "2024"); a date of 0 (no date) leaves the three fields blank;
//  - LOC_VALOR: the amount rounded to whole units;
//  - LINMNT1, LINMNT2: the amount in words on two lines (see split_words);
//  - VLRNET: the amount in figures between asterisk guards (see guard_figures).
// Every field is overwritten completely.
void CAMPOS_CHEQUE(Long fecha, Real neto, CheckDate& RPT, Real& LOC_VALOR, Str<100>& LINMNT1, Str<100>& LINMNT2,
                   Str<18>& VLRNET);

// Breaks the amount in words W over the check's two lines. Words of at most 80
// characters go whole onto line 1. Longer words break after the last blank
// among the first 80 characters of W without its leading blanks (line 1 blank
// when there is none); line 2 takes the whole rest of W from the cut on, so
// that no letter of the amount is lost: the words of any amount a check
// carries leave at most 81 characters for it (132,454,454,454), which its
// field of 100 and its picture "s90" hold.
void split_words(std::string_view W, Str<100>& LINMNT1, Str<100>& LINMNT2);

// The picture "N$16": the amount rounded to whole units, digits grouped in
// threes by commas, "$" directly before the first digit ("-" before that for a
// negative amount), right-aligned in 16 characters. An amount that 16
// characters cannot hold gives sixteen "#" rather than cut digits.
std::string format_N_dollar16(Real value);

// VLRNET from the amount: its "N$16" text without surrounding blanks, centred
// in 18 characters, each blank turned into "*" and then the "$" into a blank:
// 1234567 gives "**** 1,234,567****". When the free positions are odd, the
// extra one goes to the right: 12345 gives "***** 12,345******".
// A check never shows a wrong amount: a negative amount, or one that "N$16"
// cannot hold (10^12 and more), gives eighteen asterisks.
void guard_figures(Real LOC_VALOR, Str<18>& VLRNET);

}  // namespace pgw52
