/*
 * Letter case, dates and clock readings for record fields. Dates are held as day numbers:
 * day_number and calendar_date convert through the same epoch constant and undo each other, and
 * iso_date and parse_iso_date add the text form, where 0 and the empty text stand for no date. The
 * clock functions each take a fresh local reading, so a date and a time from two calls may fall on
 * either side of midnight.
 */
#include "data/fields.hpp"

#include <chrono>
#include <ctime>

namespace pgw52 {

// Works on Windows-1252 bytes, one for one. 0xF7 is left out because it is the division sign, and
// 0xFF has its capital at 0x9F, outside the regular distance of 32.
std::string upper_1252(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) {
      c = char(u - 32);  // ASCII and Latin-1 lower-case letters
    } else if (u == 0x9A || u == 0x9C || u == 0x9E) {
      c = char(u - 16);  // s, oe, z with caron/ligature
    } else if (u == 0xFF) {
      c = char(0x9F);
    }
  }
  return out;
}

namespace {
// Day numbers count from 1 January of the year 1 (day 1), so that 0, which
// stands for no date, is no day of the calendar: 1 January 1970 is a date like any other.
constexpr Long kDayOfUnixEpoch =
    Long(1 - std::chrono::sys_days{std::chrono::year{1} / 1 / 1}.time_since_epoch().count());
}  // namespace

Long day_number(int year, int month, int day) {
  using namespace std::chrono;
  const year_month_day ymd{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                           std::chrono::day{unsigned(day)}};
  // ok() refuses days the calendar lacks, such as 30 February. Valid dates start at 1, and 1
  // January 1970 is 719163.
  if (!ymd.ok() || year < 1) return 0;
  return static_cast<Long>(sys_days{ymd}.time_since_epoch().count()) + kDayOfUnixEpoch;
}

// Has no case for 0, which would come out as the last day of the year 0; callers test for it
// first, as iso_date does.
Ymd calendar_date(Long n) {
  using namespace std::chrono;
  const year_month_day ymd{sys_days{days{n - kDayOfUnixEpoch}}};
  return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

std::string iso_date(Long n) {
  if (n == 0) return {};
  const Ymd d = calendar_date(n);
  // The quick path below has room for exactly four digits of year, so other years go through
  // snprintf.
  if (d.year < 0 || d.year > 9999) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
  }
  // Every record's dates are written at each posting: digit by digit, not through a format.
  std::string out = "0000-00-00";
  // Writes from the last digit backwards, with leading zeros: put(6, 3, 2) sets '3' at position 6
  // and '0' at 5.
  auto put = [&](std::size_t end, int v, int digits) {
    for (int i = 0; i < digits; ++i, v /= 10) out[end - std::size_t(i)] = char('0' + v % 10);
  };
  put(3, d.year, 4);
  put(6, d.month, 2);
  put(9, d.day, 2);
  return out;
}

bool parse_iso_date(std::string_view s, Long& out) {
  s = clip(s);
  if (s.empty()) {
    out = 0;
    return true;
  }
  // Characters after the tenth are ignored, so a timestamp such as "2024-03-05T10:20" is read as
  // its date.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
  auto digits = [&](std::size_t from, std::size_t n, int& v) {
    v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    return true;
  };
  int y, m, d;
  if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return false;
  const Long n = day_number(y, m, d);
  // Well-formed text can still name no real day, such as "2023-02-30"; `out` then keeps its old
  // value.
  if (n == 0) return false;
  out = n;
  return true;
}

namespace {
std::tm local_now(long& millis) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  millis = long(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

Long today() {
  long ms;
  const std::tm tm = local_now(ms);
  return day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

Long time_of_day() {
  long ms;
  const std::tm tm = local_now(ms);
  // Hundredths of a second since midnight, plus 1: midnight is 1, which keeps 0 free, and the last
  // hundredth of the day is 8640000.
  return Long((tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec) * 100L + ms / 10 + 1);
}

std::string iso_timestamp_now() {
  long ms;
  const std::tm tm = local_now(ms);
  char buf[40];
  // strftime's %z gives -0500; ISO 8601 extended form wants -05:00.
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &tm);
  const std::string_view s(buf);
  if (s.size() < 5) return std::string(s);
  return std::string(s.substr(0, s.size() - 2)) + ":" + std::string(s.substr(s.size() - 2));
}

}  // namespace pgw52
