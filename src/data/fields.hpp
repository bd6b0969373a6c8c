// Field types of the shared record layouts.
//
// Text fields hold single-byte Windows-1252 text, one byte per character:
//   Str<N>  - STRING(n): exactly N characters, blank-padded;
//   CStr<N> - CSTRING(n): at most N-1 characters and a terminating zero in N bytes.
// Numbers are stored in the byte order of the machine, packed without padding.
// A DATE field holds a day number (1 = 1 January of the year 1); 0 means no date.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pgw52 {

using Byte = std::uint8_t;
using Short = std::int16_t;
using Long = std::int32_t;
using Int64 = std::int64_t;  // counters: last cheque and voucher numbers
using Real = double;

// Text without its trailing blanks (the "clip" of the system's text rules).
inline std::string_view clip(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Text without leading blanks.
inline std::string_view left_trim(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Texts equal under the system's rule: exact case, trailing blanks ignored.
inline bool same_text(std::string_view a, std::string_view b) { return clip(a) == clip(b); }

inline char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Texts equal regardless of letter case (ASCII letters), trailing blanks ignored.
inline bool same_text_nocase(std::string_view a, std::string_view b) {
  a = clip(a);
  b = clip(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  return true;
}

// Upper-case form of a Windows-1252 text (ASCII and Latin-1 letters).
std::string upper_1252(std::string_view s);

template <std::size_t N>
struct Str {
  static_assert(N > 0);
  static constexpr std::size_t width = N;
  char b[N];

  void clear() { std::memset(b, ' ', N); }
  void set(std::string_view s) {
    const std::size_t n = std::min(N, s.size());
    if (n) std::memcpy(b, s.data(), n);
    std::memset(b + n, ' ', N - n);
  }
  Str& operator=(std::string_view s) {
    set(s);
    return *this;
  }
  std::string_view view() const { return {b, N}; }
  std::string_view clipped() const { return clip(view()); }
  std::string str() const { return std::string(clipped()); }
  bool blank() const { return clipped().empty(); }
};

template <std::size_t N>
struct CStr {
  static_assert(N > 1);
  static constexpr std::size_t width = N;
  char b[N];

  void clear() { std::memset(b, 0, N); }
  void set(std::string_view s) {
    const std::size_t n = std::min(N - 1, s.size());
    if (n) std::memcpy(b, s.data(), n);
    std::memset(b + n, 0, N - n);
  }
  CStr& operator=(std::string_view s) {
    set(s);
    return *this;
  }
  // The same as set for a field whose bytes after its text are all clear (a
  // field cleared or set before): only the bytes of the text it held are
  // cleared again, not the whole of a long field at every use.
  void set_over(std::string_view s) {
    const std::size_t held = ::strnlen(b, N - 1);
    const std::size_t n = std::min(N - 1, s.size());
    if (n) std::memcpy(b, s.data(), n);
    std::memset(b + n, 0, std::max(held, n) - n + 1);
  }
  std::string_view view() const { return {b, ::strnlen(b, N - 1)}; }
  std::string_view clipped() const { return clip(view()); }
  std::string str() const { return std::string(clipped()); }
  bool blank() const { return clipped().empty(); }
};

// Bytes of a record that this module does not interpret; kept as delivered.
template <std::size_t N>
struct Filler {
  static constexpr std::size_t width = N;
  char b[N];
  void clear() { std::memset(b, 0, N); }
};

// A number inside a packed record: read and written through memcpy, so that
// unaligned offsets are safe.
template <class T>
struct Num {
  static constexpr std::size_t width = sizeof(T);
  unsigned char b[sizeof(T)];

  T get() const {
    T v;
    std::memcpy(&v, b, sizeof(T));
    return v;
  }
  void set(T v) { std::memcpy(b, &v, sizeof(T)); }
  void clear() { set(T{}); }
  operator T() const { return get(); }
  Num& operator=(T v) {
    set(v);
    return *this;
  }
};

using ByteF = Num<Byte>;
using ShortF = Num<Short>;
using LongF = Num<Long>;
using Int64F = Num<Int64>;
using RealF = Num<Real>;
struct DateF : Num<Long> {  // day number
  using Num<Long>::operator=;
};
struct TimeF : Num<Long> {  // hundredths of a second since midnight, plus 1; 0 = none
  using Num<Long>::operator=;
};

// Day numbers and calendar dates.
struct Ymd {
  int year = 0;
  int month = 0;
  int day = 0;
};
Long day_number(int year, int month, int day);
Ymd calendar_date(Long n);                           // of day number n
std::string iso_date(Long n);                        // "YYYY-MM-DD"; empty for 0
bool parse_iso_date(std::string_view s, Long& out);  // accepts "YYYY-MM-DD"; "" gives 0
Long today();
Long time_of_day();
// Local date and time with the offset from UTC: "2026-12-22T10:15:02-05:00".
std::string iso_timestamp_now();

}  // namespace pgw52
