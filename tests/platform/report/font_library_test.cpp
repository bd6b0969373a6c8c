#include <gtest/gtest.h>

#include "platform/report/font_library.hpp"

using namespace pgw52;

TEST(FontLibrary, ReportFacesMapToTheirMetricCompatibleFonts) {
  // The Wine Tahoma bold file carries regular outlines, and the bold cut of
  // EB Garamond has only old-style figures: both are drawn emboldened, the
  // latter from the regular cut, which has lining figures.
  struct Case {
    const char* face;
    int weight;
    const char* file;
    bool synthetic_bold;
  };
  const Case cases[] = {
      {"Arial", 400, "LiberationSans-Regular", false},
      {"Arial", 700, "LiberationSans-Bold", false},
      {"Times New Roman", 400, "LiberationSerif-Regular", false},
      {"TIMES NEW ROMAN", 700, "LiberationSerif-Bold", false},
      {"Tahoma", 400, "/wine/fonts/tahoma.ttf", false},
      {"Tahoma", 700, "/wine/fonts/tahomabd.ttf", true},
      {"Garamond", 400, "ebgaramond/EBGaramond12-Regular", false},
      {"Garamond", 700, "ebgaramond/EBGaramond12-Regular", true},
  };
  FontLibrary& fonts = FontLibrary::shared();
  for (const Case& c : cases) {
    const LoadedFace& face = fonts.face(c.face, c.weight, false);
    EXPECT_NE(face.file.find(c.file), std::string::npos) << c.face << " " << c.weight << " gave " << face.file;
    EXPECT_EQ(face.synthetic_bold, c.synthetic_bold) << c.face << " " << c.weight;
    EXPECT_TRUE(face.lining_figures) << c.face << " " << c.weight;
  }
}

TEST(FontLibrary, MeasuresWithTheFontsOwnMetrics) {
  FontLibrary& fonts = FontLibrary::shared();
  const FontSpec tahoma9{"Tahoma", 9, 400};
  // Tahoma's cell is 2049 + 423 units of a 2048-unit em; 9 points = 125 thousandths.
  EXPECT_NEAR(fonts.metrics(tahoma9).height, (2049.0 + 423.0) / 2048.0 * 125.0, 0.01);
  const FontSpec tahoma18{"Tahoma", 18, 400};
  EXPECT_NEAR(fonts.text_width(tahoma18, "Valor"), 2 * fonts.text_width(tahoma9, "Valor"), 1e-9);
  EXPECT_GT(fonts.text_width(tahoma9, "WWWW"), 2 * fonts.text_width(tahoma9, "iiii"));
  // Bold is wider than regular, and an accented letter is measured, not skipped.
  EXPECT_GT(fonts.text_width(FontSpec{"Tahoma", 9, 700}, "Nit:"), fonts.text_width(tahoma9, "Nit:"));
  EXPECT_GT(fonts.text_width(tahoma9, "Descripci\xf3n"), fonts.text_width(tahoma9, "Descripcin"));
}
