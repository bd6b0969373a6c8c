#include "platform/report/font_library.hpp"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "data/cp1252.hpp"

namespace pgw52 {
namespace {

constexpr const char* kWineFontFolder = "/usr/share/wine/fonts";

struct FaceAlias {
  const char* name;
  const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Garamond", "EB Garamond 12"},  // the cut that has a bold
    {"Tahoma", "Tahoma"},
};

double glyph_advance(FT_Face face, char32_t cp) {
  const FT_UInt glyph = FT_Get_Char_Index(face, cp);
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return double(advance);
}

void read_face_metrics(LoadedFace& f) {
  FT_Face face = f.ft;
  f.units_per_em = face->units_per_EM ? face->units_per_EM : 1000;
  f.digit_width = glyph_advance(face, U'0');
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    f.ascent = os2->usWinAscent;
    f.descent = os2->usWinDescent;
  } else {
    f.ascent = face->ascender;
    f.descent = -face->descender;
  }
  f.avg_width = (os2 && os2->xAvgCharWidth > 0) ? os2->xAvgCharWidth : f.digit_width;
  for (int c = 0; c < 256; ++c) f.advance[c] = glyph_advance(face, cp1252_code_point(static_cast<unsigned char>(c)));
}

std::string fc_string(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  return FcPatternGetString(p, object, 0, &s) == FcResultMatch ? reinterpret_cast<char*>(s) : "";
}

const cairo_user_data_key_t kFaceKey{};

}  // namespace

std::string FontLibrary::free_family(std::string_view typeface) {
  const std::string_view name = left_trim(clip(typeface));
  for (const auto& a : kAliases)
    if (same_text_nocase(name, a.name)) return a.family;
  return std::string(name);
}

FontLibrary& FontLibrary::shared() {
  static FontLibrary* library = new FontLibrary();  // lives as long as the process
  return *library;
}

// fontconfig keeps parts of a loaded configuration where only destroying it
// finds them again: give it back when the program ends.
void FontLibrary::release_configuration() {
  FontLibrary& library = shared();
  std::lock_guard lock(library.mutex_);
  if (library.config_) FcConfigDestroy(library.config_);
  library.config_ = nullptr;
}

FontLibrary::FontLibrary() {
  config_ = FcInitLoadConfigAndFonts();
  if (!config_) throw std::runtime_error("fontconfig could not be set up");
  FcConfigAppFontAddDir(config_, reinterpret_cast<const FcChar8*>(kWineFontFolder));
  std::atexit(release_configuration);
  if (FT_Init_FreeType(&ft_) != 0) throw std::runtime_error("FreeType could not be set up");
}

const LoadedFace& FontLibrary::face(std::string_view typeface, int weight, bool italic) {
  std::lock_guard lock(mutex_);
  const bool bold = weight >= 600;
  // Every control asks again for its face: the name as asked finds it first.
  for (const Request& r : requests_)
    if (r.bold == bold && r.italic == italic && r.typeface == typeface) return *r.face;
  const std::string family = free_family(typeface);
  const std::string key = family + (bold ? "|b" : "|r") + (italic ? "i" : "");
  const LoadedFace* found = nullptr;
  for (const auto& e : faces_)
    if (e.key == key) found = e.face.get();
  if (!found) found = &load(family, weight, italic);
  requests_.push_back({std::string(typeface), bold, italic, found});
  return *found;
}

// The font of the family whose weight and slant lie nearest to those asked
// for. Fonts are listed rather than matched because matching ranks language
// coverage above weight, and the small bold cut of EB Garamond (digits and
// Latin letters only) would never be chosen.
FcPattern* FontLibrary::nearest_in_family(const std::string& family, int fc_weight, int fc_slant) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(config_, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcPattern* best = nullptr;
  int best_distance = 0;
  for (int i = 0; set && i < set->nfont; ++i) {
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
    const int distance = std::abs(weight - fc_weight) + (slant != fc_slant ? 1000 : 0);
    if (!best || distance < best_distance) {
      best = set->fonts[i];
      best_distance = distance;
    }
  }
  if (best) FcPatternReference(best);
  if (set) FcFontSetDestroy(set);
  return best;
}

FcPattern* FontLibrary::substitute(const std::string& family, int fc_weight, int fc_slant) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, fc_weight);
  FcPatternAddInteger(pattern, FC_SLANT, fc_slant);
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config_, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

const LoadedFace& FontLibrary::load(const std::string& family, int weight, bool italic) {
  if (!config_) throw std::runtime_error("fonts are no longer available: the program is ending");
  const int fc_weight = weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  const int fc_slant = italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
  FcPattern* match = nearest_in_family(family, fc_weight, fc_slant);
  if (!match) match = substitute(family, fc_weight, fc_slant);
  if (!match) throw std::runtime_error("no font found for typeface \"" + family + "\"");
  auto f = std::make_unique<LoadedFace>();
  f->file = fc_string(match, FC_FILE);
  f->family = fc_string(match, FC_FAMILY);
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternDestroy(match);
  if (FT_New_Face(ft_, f->file.c_str(), index, &f->ft) != 0)
    throw std::runtime_error("font file \"" + f->file + "\" for typeface \"" + family + "\" cannot be read");
  read_face_metrics(*f);
  f->cairo = cairo_ft_font_face_create_for_ft_face(f->ft, 0);
  FT_Face ft_face = f->ft;
  cairo_font_face_set_user_data(f->cairo, &kFaceKey, ft_face,
                                [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
  const std::string key = family + (weight >= 600 ? "|b" : "|r") + (italic ? "i" : "");
  faces_.push_back({key, std::move(f)});
  return *faces_.back().face;
}

FontMetrics FontLibrary::metrics(const FontSpec& font) {
  const LoadedFace& f = face(font);
  FontMetrics m;
  m.em = points_to_units(font.size);
  const double k = m.em / f.units_per_em;
  m.ascent = f.ascent * k;
  m.height = (f.ascent + f.descent) * k;
  m.char_width = std::max(f.avg_width, f.digit_width) * k;
  return m;
}

double FontLibrary::text_width(const FontSpec& font, std::string_view text_1252) {
  const LoadedFace& f = face(font);
  double units = 0;
  for (char c : text_1252) units += f.advance[static_cast<unsigned char>(c)];
  return units * points_to_units(font.size) / f.units_per_em;
}

}  // namespace pgw52
