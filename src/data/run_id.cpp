/*
 * Stamps run ids from the UTC clock plus a random number, and checks texts against that same fixed
 * pattern.
 */
#include "data/run_id.hpp"

#include <chrono>
#include <ctime>
#include <random>

#include <fmt/format.h>

namespace pgw52 {

std::string new_run_id() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char when[24];
  std::strftime(when, sizeof when, "%Y%m%dT%H%M%SZ", &tm);
  std::random_device random;
  // Zero-padding keeps the length at 25, as is_run_id demands: 0x2a gives "0000002a".
  return fmt::format("{}-{:08x}", when, random());
}

bool is_run_id(std::string_view text) {
  // d a digit, x a lower-case hexadecimal digit, anything else itself.
  constexpr std::string_view shape = "ddddddddTddddddZ-xxxxxxxx";
  // Equal lengths keep text[i] in range below; an empty text fails here.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    // Ranges are not checked: month "99" fits, capital "A" does not.
    const bool fits = shape[i] == 'd' ? digit : shape[i] == 'x' ? digit || (c >= 'a' && c <= 'f') : c == shape[i];
    if (!fits) return false;
  }
  return true;
}

}  // namespace pgw52
