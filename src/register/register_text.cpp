/*
 * Turns register values into the text of listings and exports, and amounts into whole cents before
 * they are written.
 */
#include "register/register_text.hpp"

#include <cmath>
#include <cstdlib>

#include "data/cp1252.hpp"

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

// Rounds because the product may fall just beside the cent: 0.29 * 100 can give 28.999..., which a
// plain cast would cut to 28.
Int64 amount_cents(Real amount) { return Int64(std::llround(amount * 100.0)); }

std::string amount_text(Int64 cents, std::string_view point) {
  if (point.empty()) return std::to_string(cents);
  // The sign is written apart, since -5 / 100 is 0 and would lose it: -5 gives "-0.05".
  const Int64 magnitude = std::llabs(cents);
  std::string decimals = std::to_string(magnitude % 100);
  if (decimals.size() < 2) decimals.insert(0, "0");
  return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + std::string(point) + decimals;
}

std::string account_text(const CHQ_Record& r) {
  return to_utf8(r.BANCO.clipped()) + "-" + to_utf8(r.SUCURSAL.clipped()) + "-" + to_utf8(r.CTA_BCO.clipped());
}

std::string number_or_empty(Int64 n) { return n == 0 ? std::string() : std::to_string(n); }

}  // namespace pgw52
