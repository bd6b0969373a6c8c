// The check of a sample order, its fields filled as a run fills them and laid
// out by the report engine, for showing where a
// printer's calibration puts the check on its form.
#pragma once

#include "platform/report/font_library.hpp"
#include "platform/report/page_model.hpp"

namespace pgw52::desktop {

// One detail of the check report, check and voucher, alone on its page.
Page sample_check_page(FontLibrary& fonts);

}  // namespace pgw52::desktop
