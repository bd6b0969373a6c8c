// How the placer fits a text to its box: smaller before cut, down to its
// floor; a guarded text giving up guards, then size, and closed by its guards
// when it must be cut.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/report/band_placer.hpp"
#include "platform/report/report_engine.hpp"
#include "platform/report/text_fitting.hpp"
#include "support/map_binding.hpp"

using namespace pgw52;

namespace {

constexpr double kPoints = 9;  // an em of 125 thousandths of an inch, whole as placed
const FontSpec kFont{"Arial", kPoints, 400};
const std::string kName = "NOMBRE DE PRUEBA";

// One control of `width` at 100,100 showing FIELD, alone on its band.
ReportLayout one_control(Long width, char guard, const std::string& picture = "s65") {
  ReportLayout r;
  r.name = "TEST";
  r.bands = {{BandKind::detail, 1000}};
  ControlSpec c;
  c.x = 100;
  c.y = 100;
  c.width = width;
  c.height = 300;
  c.indent = 4;
  c.font = kFont;
  c.picture = picture;
  c.field = "FIELD";
  c.guard = guard;
  r.controls = {c};
  return r;
}

PlacedText placed(const ReportLayout& layout, const std::string& value) {
  test::MapBinding fields;
  fields.set("FIELD", value);
  Page page;
  place_band(layout, 0, fields, std::nullopt, FontLibrary::shared(), 0, 0, page);
  EXPECT_EQ(page.texts.size(), 1u);
  return page.texts.empty() ? PlacedText{} : page.texts.front();
}

double width_of(const std::string& text, double points = kPoints) {
  FontSpec f = kFont;
  f.size = points;
  return FontLibrary::shared().whole_text_width(f, text);
}

Long em_of(const PlacedText& t) { return Long(std::lround(points_to_units(t.font.size))); }
const Long kAskedEm = Long(std::lround(points_to_units(kPoints)));
const Long kFloorEm = Long(std::ceil(points_to_units(floor_points(kPoints))));

// A box of room for `text` and `extra` more thousandths of an inch.
Long room_for(const std::string& text, double extra = 1) { return Long(std::ceil(width_of(text) + extra)) + 4; }

}  // namespace

TEST(TextFitting, ThePayeeGivesUpGuardsFirstThenSizeAndIsCutOnlyBelowItsFloor) {
  const std::string line = "*** " + kName + " **********";
  const std::string fewest = "*** " + kName + " ***";
  struct Case {
    const char* what;
    Long width;
    std::string text;  // empty: see below
    bool smaller;
  };
  const Case cases[] = {
      {"room for the whole line", room_for(line), line, false},
      {"room for four closing guards", room_for("*** " + kName + " ****"), "*** " + kName + " ****", false},
      {"room for the three guards", room_for(fewest), fewest, false},
      {"smaller than the three guards need", Long(width_of(fewest) * 0.8), fewest, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PlacedText t = placed(one_control(c.width, '*'), line);
    EXPECT_EQ(t.text, c.text);
    if (c.smaller) {
      EXPECT_LT(em_of(t), kAskedEm);
      EXPECT_GE(em_of(t), kFloorEm);
      // The largest size that holds it.
      EXPECT_GT(width_of(fewest, double(em_of(t) + 1) * 72.0 / 1000.0), double(c.width - 4));
    } else {
      EXPECT_EQ(em_of(t), kAskedEm);
    }
  }
}

TEST(TextFitting, APayeeCutBelowItsFloorEndsWithItsGuardsAfterItsLastWholeCharacter) {
  const std::string line = "*** " + kName + " **********";
  const Long width = Long(width_of("*** " + kName + " ***") * 0.4);
  const PlacedText t = placed(one_control(width, '*'), line);
  EXPECT_EQ(em_of(t), kFloorEm);
  ASSERT_TRUE(t.text.starts_with("*** ")) << t.text;
  ASSERT_TRUE(t.text.ends_with("***")) << t.text;
  const std::string shown = t.text.substr(4, t.text.size() - 7);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(kName.starts_with(shown)) << t.text;
  EXPECT_NE(shown.back(), ' ');
  const double floor_points = double(kFloorEm) * 72.0 / 1000.0;
  EXPECT_LE(width_of(t.text, floor_points), double(width - 4));
  // One character more would not fit.
  const std::string one_more = "*** " + kName.substr(0, shown.size() + 1) + "***";
  EXPECT_GT(width_of(one_more, floor_points), double(width - 4));
}

TEST(TextFitting, ANameLongerThanItsPictureShowsWhatThePictureHoldsClosedByItsGuards) {
  const std::string name(70, 'A');
  const PlacedText t = placed(one_control(8000, '*', "s65"), "*** " + name + " **********");
  const std::string shown = "*** " + std::string(65, 'A') + "***";
  ASSERT_TRUE(t.text.starts_with(shown)) << t.text;
  EXPECT_EQ(t.text.find_first_not_of('*', shown.size()), std::string::npos) << t.text;
}

TEST(TextFitting, AnOrdinaryTextIsSetSmallerDownToItsFloorAndOnlyThenCut) {
  const std::string text = "PROVEEDORES NACIONALES";
  // Room for 80 %: whole, smaller.
  PlacedText t = placed(one_control(Long(width_of(text) * 0.8), 0), text);
  EXPECT_EQ(t.text, text);
  EXPECT_LT(em_of(t), kAskedEm);
  EXPECT_GE(em_of(t), kFloorEm);
  // Room for 40 %: at its floor, cut after its last whole character.
  t = placed(one_control(Long(width_of(text) * 0.4), 0), text);
  EXPECT_EQ(em_of(t), kFloorEm);
  ASSERT_LT(t.text.size(), text.size());
  EXPECT_TRUE(text.starts_with(t.text));
  // A text kept whole (money) has no floor.
  ReportLayout money = one_control(Long(width_of(text) * 0.4), 0);
  money.controls[0].keep_whole = true;
  t = placed(money, text);
  EXPECT_EQ(t.text, text);
  EXPECT_LT(em_of(t), kFloorEm);
}

TEST(TextFitting, ABandKeptFromAnEarlierPlacingFitsItsTextsAsAFreshOneAnywhereOnThePage) {
  // A value followed on its line by a caption and with a caption under it, in
  // a font too large for both: its box ends before the caption beside it and
  // its line above the one below, wherever the band lies.
  const std::string text = "PROVEEDORES NACIONALES DEL SUR";
  ReportLayout layout = one_control(kAutoSize, 0);
  ControlSpec& value = layout.controls[0];
  value.height = kAutoSize;
  value.indent = 0;
  ControlSpec beside = value;
  beside.field.clear();
  beside.caption = "CTA";
  beside.x = value.x + Long(width_of(text) * 1.3);
  ControlSpec below = beside;
  below.x = value.x;
  below.y = value.y + 175;
  layout.controls = {value, beside, below};
  const std::optional<FontOverride> large = font_override("", 12, -1, 0);
  test::MapBinding fields;
  fields.set("FIELD", text);
  auto texts_at = [&](Long x, Long y, DesignedBands& bands) {
    Page page;
    place_band(layout, 0, fields, large, FontLibrary::shared(), x, y, page, bands);
    EXPECT_EQ(page.texts.size(), 3u);
    return page.texts;
  };
  DesignedBands kept;
  texts_at(0, 0, kept);
  DesignedBands fresh;
  const std::vector<PlacedText> again = texts_at(300, 700, kept), first = texts_at(300, 700, fresh);
  ASSERT_EQ(again.size(), 3u);
  ASSERT_EQ(first.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(again[i].text, first[i].text);
    EXPECT_EQ(again[i].font.size, first[i].font.size);
    EXPECT_EQ(std::vector<Long>({again[i].left, again[i].top, again[i].right, again[i].bottom}),
              std::vector<Long>({first[i].left, first[i].top, first[i].right, first[i].bottom}));
  }
  const PlacedText& v = again[0];
  EXPECT_LT(v.right, 300 + beside.x);
  EXPECT_LE(v.bottom, 700 + below.y);
  EXPECT_GT(v.bottom, 700 + below.y - 5) << "the line takes all the room down to the caption below";
  EXPECT_LT(em_of(v), Long(std::lround(points_to_units(12))));
}
