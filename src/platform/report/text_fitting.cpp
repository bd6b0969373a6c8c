#include "platform/report/text_fitting.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "data/fields.hpp"

namespace pgw52 {
namespace {

constexpr double kFloorShare = 0.6;
constexpr double kLeastPoints = 5;

// A right-aligned text is measured without the leading blanks of its picture.
std::string_view measured(const PlacingText& t, std::string_view text) {
  return t.control->align == Align::right ? left_trim(text) : text;
}

double room(const PlacingText& t) { return double(t.placed.right - t.placed.left - t.placed.indent); }

bool fits(const PlacingText& t, std::string_view text, const FontSpec& font, FontLibrary& fonts) {
  if (fonts.whole_text_width(font, measured(t, text)) > room(t)) return false;
  return t.height_room <= 0 || fonts.metrics(font).height <= t.height_room;
}

// Money and figures are never cut: they take whatever size they need.
bool kept_whole(const PlacingText& t) { return t.whole || t.control->keep_whole || t.control->align == Align::right; }

// The font at an em of `em` thousandths of an inch.
FontSpec at_em(FontSpec font, Long em) {
  font.size = double(em) * 72.0 / 1000.0;
  return font;
}

// The smallest em a text may take before it is cut: its floor, or less where
// its height room holds its font's cell only at a smaller size (a cut
// letter's foot, or a line drawn over the next, is no better than a cut
// word's end).
Long least_em(const PlacingText& t, FontLibrary& fonts) {
  if (kept_whole(t)) return 1;
  Long least = Long(std::ceil(points_to_units(floor_points(t.placed.font.size)) - 1e-9));
  if (t.height_room > 0)
    while (least > 1 && fonts.metrics(at_em(t.placed.font, least)).height > t.height_room) --least;
  return least;
}

// The largest em from `least` up, below the text's size, at which `text`
// fits; none when it fits at no such em.
std::optional<Long> largest_fitting_em(const PlacingText& t, std::string_view text, Long least, FontLibrary& fonts) {
  const FontSpec& font = t.placed.font;
  double scale = 1;
  const double width = fonts.whole_text_width(font, measured(t, text));
  if (width > 0) scale = std::min(scale, room(t) / width);
  const double height = fonts.metrics(font).height;
  if (t.height_room > 0 && height > 0) scale = std::min(scale, t.height_room / height);
  // Sizes are linear, so the scaled em fits; step down should a measure's rounding disagree.
  for (Long em = Long(std::floor(points_to_units(font.size) * std::max(scale, 0.0))); em >= least && em > 0; --em)
    if (fits(t, text, at_em(font, em), fonts)) return em;
  return std::nullopt;
}

// `before`, the longest start of `text` (without the blanks it would end in)
// and `after` that fit at the text's font.
std::string longest_start(const PlacingText& t, std::string_view before, std::string_view text, std::string_view after,
                          FontLibrary& fonts) {
  auto line = [&](std::size_t n) {
    return std::string(before) + std::string(clip(text.substr(0, n))) + std::string(after);
  };
  std::size_t n = text.size();
  while (n > 0 && !fits(t, line(n), t.placed.font, fonts)) --n;
  return line(n);
}

void fit_one(PlacingText& t, FontLibrary& fonts) {
  PlacedText& p = t.placed;
  if (fits(t, p.text, p.font, fonts)) return;
  const Long least = least_em(t, fonts);
  if (const auto em = largest_fitting_em(t, p.text, least, fonts)) {
    p.font = at_em(p.font, *em);
    return;
  }
  p.font = at_em(p.font, least);
  if (!kept_whole(t)) p.text = longest_start(t, "", p.text, "", fonts);
}

// A guarded line with `guards` guards closing it: after a blank when the body
// is whole, directly after its last character when it was cut.
std::string guarded(const PlacingText& t, std::size_t guards) {
  const std::string close(guards, t.control->guard);
  return t.opening + t.body + (t.cut ? close : " " + close);
}

void fit_guarded(PlacingText& t, FontLibrary& fonts) {
  PlacedText& p = t.placed;
  const std::size_t fewest =
      std::min(t.closing, std::size_t(std::count(t.opening.begin(), t.opening.end(), t.control->guard)));
  // The guards go first, then the size.
  auto longest_close = [&] {
    for (std::size_t k = t.closing; k > fewest; --k)
      if (fits(t, guarded(t, k), p.font, fonts)) return guarded(t, k);
    return guarded(t, fewest);
  };
  if (fits(t, guarded(t, fewest), p.font, fonts)) {
    p.text = longest_close();
    return;
  }
  const Long least = least_em(t, fonts);
  if (const auto em = largest_fitting_em(t, guarded(t, fewest), least, fonts)) {
    p.font = at_em(p.font, *em);
    p.text = longest_close();
    return;
  }
  // Below the floor the body is cut, and the guards follow its last character.
  p.font = at_em(p.font, least);
  p.text = longest_start(t, t.opening, t.body, std::string(fewest, t.control->guard), fonts);
}

void fit_group(std::vector<PlacingText*>& group, FontLibrary& fonts) {
  const bool all_fit = std::all_of(group.begin(), group.end(), [&](const PlacingText* t) {
    return fits(*t, t->placed.text, t->placed.font, fonts);
  });
  if (all_fit) return;
  Long em = Long(std::floor(points_to_units(group.front()->placed.font.size) + 1e-9));
  Long least = em;
  for (const PlacingText* t : group) {
    least = std::min(least, least_em(*t, fonts));
    if (fits(*t, t->placed.text, t->placed.font, fonts)) continue;
    em = std::min(em, largest_fitting_em(*t, t->placed.text, 1, fonts).value_or(1));
  }
  auto every_fits = [&](Long e) {
    return std::all_of(group.begin(), group.end(),
                       [&](const PlacingText* t) { return fits(*t, t->placed.text, at_em(t->placed.font, e), fonts); });
  };
  while (em > least && !every_fits(em)) --em;
  em = std::max(em, least);
  for (PlacingText* t : group) {
    t->placed.font = at_em(t->placed.font, std::max(em, least_em(*t, fonts)));
    if (!kept_whole(*t) && !fits(*t, t->placed.text, t->placed.font, fonts))
      t->placed.text = longest_start(*t, "", t->placed.text, "", fonts);
  }
}

}  // namespace

double floor_points(double points) { return std::max(points * kFloorShare, std::min(points, kLeastPoints)); }

void fit_texts(std::vector<PlacingText>& texts, Align align, FontLibrary& fonts) {
  std::vector<int> done;
  std::vector<PlacingText*> group;
  for (PlacingText& t : texts) {
    if (t.placed.align != align) continue;
    const int id = t.control->fit_group;
    if (id == 0) {
      if (t.control->guard != 0 && !t.body.empty())
        fit_guarded(t, fonts);
      else
        fit_one(t, fonts);
      continue;
    }
    if (std::find(done.begin(), done.end(), id) != done.end()) continue;
    done.push_back(id);
    group.clear();
    for (PlacingText& member : texts)
      if (member.control->fit_group == id) group.push_back(&member);
    fit_group(group, fonts);
  }
  for (PlacingText& t : texts) {
    PlacedText& p = t.placed;
    if (p.align != align) continue;
    p.bottom =
        p.top + (t.control->height == kAutoSize ? Long(std::ceil(fonts.metrics(p.font).height)) : t.control->height);
  }
}

}  // namespace pgw52
