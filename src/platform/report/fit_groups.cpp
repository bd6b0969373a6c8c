#include "platform/report/fit_groups.hpp"

#include <algorithm>
#include <cmath>

#include "data/fields.hpp"

namespace pgw52 {
namespace {

// Whether the text fits its control's fixed box in `font`.
bool fits(const PlacingText& t, const FontSpec& font, FontLibrary& fonts) {
  const ControlSpec& c = *t.control;
  const std::string_view text = c.align == Align::right ? left_trim(t.placed.text) : std::string_view(t.placed.text);
  if (c.width != kAutoSize && fonts.whole_text_width(font, text) > double(c.width - c.indent)) return false;
  if (c.height != kAutoSize && fonts.metrics(font).height > double(c.height)) return false;
  return true;
}

// The font at an em of `em` thousandths of an inch.
FontSpec at_em(FontSpec font, Long em) {
  font.size = double(em) * 72.0 / 1000.0;
  return font;
}

void fit_group(std::vector<PlacingText*>& group, FontLibrary& fonts) {
  bool all_fit = true;
  double scale = 1;  // the largest part of its size at which every text would fit
  for (const PlacingText* t : group) {
    const FontSpec& font = t->placed.font;
    if (fits(*t, font, fonts)) continue;
    all_fit = false;
    const ControlSpec& c = *t->control;
    const std::string_view text =
        c.align == Align::right ? left_trim(t->placed.text) : std::string_view(t->placed.text);
    const double width = fonts.whole_text_width(font, text);
    if (c.width != kAutoSize && width > 0) scale = std::min(scale, double(c.width - c.indent) / width);
    const double height = fonts.metrics(font).height;
    if (c.height != kAutoSize && height > 0) scale = std::min(scale, double(c.height) / height);
  }
  if (all_fit) return;
  // Sizes are linear, so the scaled em fits; step down should a measure's rounding disagree.
  for (Long em = Long(std::floor(points_to_units(group.front()->placed.font.size) * std::max(scale, 0.0))); em > 1;
       --em) {
    const bool every = std::all_of(group.begin(), group.end(),
                                   [&](const PlacingText* t) { return fits(*t, at_em(t->placed.font, em), fonts); });
    if (!every) continue;
    for (PlacingText* t : group) t->placed.font = at_em(t->placed.font, em);
    return;
  }
}

}  // namespace

void apply_fit_groups(std::vector<PlacingText>& texts, FontLibrary& fonts) {
  std::vector<int> done;
  std::vector<PlacingText*> group;
  for (const PlacingText& first : texts) {
    const int id = first.control->fit_group;
    if (id == 0 || std::find(done.begin(), done.end(), id) != done.end()) continue;
    done.push_back(id);
    group.clear();
    for (PlacingText& t : texts)
      if (t.control->fit_group == id) group.push_back(&t);
    fit_group(group, fonts);
  }
}

}  // namespace pgw52
