/*
 * Turns register values into the texts that listings and exports write, with amounts counted in
 * whole cents so that no binary fraction reaches the output.
 */
#include "register/register_text.hpp"

#include <cmath>
#include <cstdlib>


namespace pgw52 {

std::string delimited_field(std::string_view text, char delimiter, bool always) {
  if (!always && text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string_view::npos)
    return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Rounds, since a product can fall just below the cent: 0.29 * 100.0 gives 28.999..., which a
// plain cast would cut to 28.
Int64 amount_cents(Real amount) { return Int64(std::llround(amount * 100.0)); }

std::string amount_text(Int64 cents, std::string_view point) {
  if (point.empty()) return std::to_string(cents);
  // The sign is written apart because the division loses it: -5 cents gives units 0 and decimals
  // "05", hence "-0.05".
  const Int64 magnitude = std::llabs(cents);
  std::string decimals = std::to_string(magnitude % 100);
  if (decimals.size() < 2) decimals.insert(0, "0");
  return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + std::string(point) + decimals;
}

std::string account_text(const CHQ_Row& r) { return r.BANCO + "-" + r.SUCURSAL + "-" + r.CTA_BCO; }

Long issue_day(const CHQ_Row& r) {
  Long day = 0;
  return parse_iso_date(r.FECHA, day) ? day : 0;
}

std::string number_or_empty(Int64 n) { return n == 0 ? std::string() : std::to_string(n); }

}  // namespace pgw52
