// One entry of the run's notice queue QUEEMAIL: one per committed and printed order.
#pragma once

#include <string>

#include "data/fields.hpp"

namespace pgw52 {

struct QueEmailEntry {
  CStr<1000> EMAIL;      // supplier's addresses as one text (PRO:EMAIL)
  LongF NRO;             // position of the order in the selection; entries ascend by it
  CStr<21> IDTERCERO;
  CStr<17> COMPROBANTE;  // voucher number of an individual order; blank for a global order
  // An address of the supplier's list that PRO:EMAIL could not hold whole:
  // left out of EMAIL, and the notice says so.
  std::string cut_address;
};

}  // namespace pgw52
