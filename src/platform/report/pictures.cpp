/*
 * Reads a picture string from left to right into a Picture and formats field values through it.
 * Text is cut to the width, while a number is rounded once to whole units of its last decimal,
 * then given its marks and padded on the left. A value held as text goes through number_in_text
 * before a number picture shows it. Nothing is kept between calls.
 */
#include "platform/report/pictures.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace pgw52 {
namespace {

[[noreturn]] void bad_picture(std::string_view picture) {
  throw std::invalid_argument("report picture \"" + std::string(picture) + "\" is not known");
}

// Reads a positive count at s[i...], advancing i.
int read_count(std::string_view s, std::size_t& i, std::string_view picture) {
  int n = 0;
  const char* first = s.data() + i;
  auto [end, ec] = std::from_chars(first, s.data() + s.size(), n);
  // Too many digits for an int set ec, and a minus sign is read as part of the number, so "n0",
  // "n-4" and "n256" are all refused here.
  if (ec != std::errc() || n <= 0 || n > 255) bad_picture(picture);
  i += std::size_t(end - first);
  return n;
}

std::string group_thousands(const std::string& digits) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes where the digits left are a multiple of three: in "1234567" before index 1 (six
    // left) and index 4 (three left). Index 0 is skipped, or "123" would start with a comma.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string format_number(const Picture& p, Real x) {
  const double scale = std::pow(10.0, p.decimals);
  // The scaled value is tested, so that llround stays within a long long; with two decimals the
  // limit for x is therefore 10^16.
  if (!std::isfinite(x) || std::fabs(x) * scale >= 1e18) return std::string(std::size_t(p.width), '#');
  const long long units = std::llround(std::fabs(x) * scale);
  // Tested after rounding: 0.004 with two decimals is blank too, as an empty string without
  // padding.
  if (units == 0 && p.blank_zero) return std::string();
  const long long whole = units / static_cast<long long>(scale);
  std::string text = std::to_string(whole);
  if (p.grouped) text = group_thousands(text);
  if (p.decimals > 0) {
    std::string frac = std::to_string(units % static_cast<long long>(scale));
    // The remainder has lost its leading zeros: 12.05 gives 1205 units, remainder 5, shown as
    // ".05".
    text += '.' + std::string(std::size_t(p.decimals) - frac.size(), '0') + frac;
  }
  if (p.currency) text = '$' + text;
  // An amount that rounds to zero gets no minus, and the minus stands before the dollar sign.
  if (x < 0 && units != 0) text = '-' + text;
  // A number wider than its picture is shown in full, the picture widened for it.
  if (text.size() >= std::size_t(p.width)) return text;
  return std::string(std::size_t(p.width) - text.size(), ' ') + text;
}

}  // namespace

Picture parse_picture(std::string_view picture) {
  Picture p;
  if (picture.size() < 2) bad_picture(picture);
  const char kind = char(std::tolower(static_cast<unsigned char>(picture[0])));
  std::size_t i = 1;
  if (kind == 's') {
    p.kind = Picture::Kind::text;
    p.width = read_count(picture, i, picture);
  } else if (kind == 'n') {
    p.kind = Picture::Kind::number;
    if (i < picture.size() && picture[i] == '$') {
      p.currency = p.grouped = true;
      ++i;
    }
    p.width = read_count(picture, i, picture);
    if (i < picture.size() && picture[i] == '.') {
      ++i;
      p.decimals = read_count(picture, i, picture);
      if (p.decimals > 9 || p.decimals >= p.width) bad_picture(picture);
      p.grouped = true;
    }
    if (i < picture.size() && (picture[i] == 'b' || picture[i] == 'B')) {
      p.blank_zero = true;
      ++i;
    }
  } else {
    bad_picture(picture);
  }
  if (i != picture.size()) bad_picture(picture);
  return p;
}

Real number_in_text(std::string_view text) {
  text = left_trim(clip(text));
  // from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Real x = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
  (void)end;
  // Reading stops at the first character that is not part of the number, so "12abc" gives 12;
  // "inf", "nan" and values out of range give 0.
  return ec == std::errc() && std::isfinite(x) ? x : 0;
}

std::string format_picture(const Picture& picture, const FieldValue& value) {
  if (picture.kind == Picture::Kind::text)
    return value.text.substr(0, std::min(value.text.size(), std::size_t(picture.width)));
  return format_number(picture, value.numeric ? value.number : number_in_text(value.text));
}

}  // namespace pgw52
