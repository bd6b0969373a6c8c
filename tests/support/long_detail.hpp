// A check detail with long texts in every field of the check and the voucher,
// for the tests that measure the printed page.
#pragma once

#include "support/map_binding.hpp"

namespace pgw52::test {

// Long texts in every field; the amount in words is left to the caller.
void fill_long_detail(MapBinding& f);

}  // namespace pgw52::test
