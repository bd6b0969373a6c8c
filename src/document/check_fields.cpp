/*
 * Turns a payment day and an amount into the text fields of a check. FECHA_PAGO picks the day by
 * the kind of order; CAMPOS_CHEQUE then fills the date, rounds the amount once and derives both
 * the words and the figures from that rounded value. No state is kept between calls.
 */
#include "document/check_fields.hpp"

#include <cmath>
#include <cstdint>

#include "services/montoesc.hpp"

namespace pgw52 {

Long FECHA_PAGO(std::string_view tipo, Long cig_fecha, Long cigt_fecha) {
  return same_text(tipo, "N") ? cig_fecha : cigt_fecha;
}

namespace {

void fill_date(Long fecha, CheckDate& RPT) {
  if (fecha == 0) {
    RPT.DIAPAG.clear();
    RPT.MESPAG.clear();
    RPT.ANOPAG.clear();
    return;
  }
  const Ymd d = calendar_date(fecha);
  RPT.DIAPAG = std::to_string(d.day);
  RPT.MESPAG = std::to_string(d.month);
  RPT.ANOPAG = std::to_string(d.year);
}

// Position (1 to 80) of the last blank among the first 80 characters of the
// text blank-padded to 80, 0 if none.
std::size_t last_blank_within_line(std::string_view text) {
  if (text.size() < WORDS_LINE_WIDTH) return WORDS_LINE_WIDTH;  // a padding blank at 80
  const std::string_view line = text.substr(0, WORDS_LINE_WIDTH);
  const std::size_t pos = line.rfind(' ');
  // Adding one makes the position count from 1, which leaves 0 free to mean that no blank was
  // found.
  return pos == std::string_view::npos ? 0 : pos + 1;
}

// The whole number with its digits grouped in threes by commas.
std::string grouped_digits(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
    // with 6 left and one with 3 left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

void split_words(std::string_view W, Str<100>& LINMNT1, Str<100>& LINMNT2) {
  const std::string_view trimmed = left_trim(W);
  const std::size_t k = W.size() <= WORDS_LINE_WIDTH ? WORDS_LINE_WIDTH : last_blank_within_line(trimmed);
  LINMNT1 = trimmed.substr(0, std::min(k, trimmed.size()));
  LINMNT2 = W.substr(std::min(k, W.size()));
}

std::string format_N_dollar16(Real value) {
  constexpr std::size_t width = 16;
  const Real rounded = round_units(value);
  std::string text;
  // The test must come before the cast: converting NaN, an infinity or a value out of range to an
  // unsigned integer is undefined. A rejected value leaves the text empty and ends as "#".
  if (std::isfinite(rounded) && std::fabs(rounded) <= MAX_CHECK_AMOUNT) {
    text = (rounded < 0 ? "-$" : "$") + grouped_digits(std::uint64_t(std::fabs(rounded)));
  }
  if (text.empty() || text.size() > width) return std::string(width, '#');
  return std::string(width - text.size(), ' ') + text;
}

void guard_figures(Real LOC_VALOR, Str<18>& VLRNET) {
  // Written as a negated >= so that NaN, for which every comparison is false, is caught too.
  if (!(LOC_VALOR >= 0) || round_units(LOC_VALOR) > MAX_CHECK_AMOUNT) {
    VLRNET = std::string(FIGURES_WIDTH, '*');
    return;
  }
  const std::string figures = format_N_dollar16(LOC_VALOR);
  const std::string_view F = left_trim(clip(figures));
  // F has at most 16 characters, so the subtraction cannot wrap. "$12,345" has 7: of the 11 free
  // positions 5 go left and 6 right.
  const std::size_t left = (FIGURES_WIDTH - F.size()) / 2;  // the odd blank goes right
  std::string field = std::string(left, ' ') + std::string(F);
  field.resize(FIGURES_WIDTH, ' ');
  for (char& c : field) {
    // Blanks are replaced before the "$"; in the other order the blank left by the "$" would
    // become an asterisk too.
    if (c == ' ') c = '*';
    if (c == '$') c = ' ';
  }
  VLRNET = field;
}

void CAMPOS_CHEQUE(Long fecha, Real neto, CheckDate& RPT, Real& LOC_VALOR, Str<100>& LINMNT1, Str<100>& LINMNT2,
                   Str<18>& VLRNET) {
  fill_date(fecha, RPT);
  LOC_VALOR = round_units(neto);
  split_words(MONTOESC(LOC_VALOR), LINMNT1, LINMNT2);
  guard_figures(LOC_VALOR, VLRNET);
}

}  // namespace pgw52
