// One entry of the run's notice queue QUEEMAIL: one per committed and printed order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "data/fields.hpp"

namespace pgw52 {

// A text of the queue kept in as many bytes as it holds: it is cut and read
// as a fixed field of N bytes is (N - 1 characters at most, up to a NUL), so
// that a queue of many orders does not carry each field's whole width.
template <std::size_t N>
struct HeldText {
  static_assert(N > 1);
  static constexpr std::size_t width = N;
  std::string text;

  void clear() { text.clear(); }
  void set(std::string_view s) {
    s = s.substr(0, std::min(N - 1, s.size()));
    text.assign(s.substr(0, s.find('\0')));
  }
  HeldText& operator=(std::string_view s) {
    set(s);
    return *this;
  }
  std::string_view view() const { return text; }
  std::string_view clipped() const { return clip(view()); }
  std::string str() const { return std::string(clipped()); }
  bool blank() const { return clipped().empty(); }
};

struct QueEmailEntry {
  HeldText<1000> EMAIL;  // supplier's addresses as one text (PRO:EMAIL)
  LongF NRO;             // position of the order in the selection; entries ascend by it
  CStr<21> IDTERCERO;
  CStr<17> COMPROBANTE;  // voucher number of an individual order; blank for a global order
  // An address of the supplier's list that PRO:EMAIL could not hold whole:
  // left out of EMAIL, and the notice says so.
  std::string cut_address;
};

}  // namespace pgw52
