#include "platform/report/font_library.hpp"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "platform/report/text_shaping.hpp"

namespace pgw52 {
namespace {

constexpr const char* kWineFontFolder = "/usr/share/wine/fonts";

struct FaceAlias {
  const char* name;
  const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"Arial", "Liberation Sans"},   {"Times New Roman", "Liberation Serif"},
    {"Garamond", "EB Garamond 12"},  // the cut that has a bold
    {"Tahoma", "Tahoma"},           {"Courier New", "Liberation Mono"},
};

// A bold face is taken as really bold when its letters carry this much more
// ink than the regular face's (real bold cuts carry 35 to 55 % more).
constexpr double kBoldInk = 1.15;

void read_face_metrics(LoadedFace& f) {
  FT_Face face = f.ft;
  f.units_per_em = face->units_per_EM ? face->units_per_EM : 1000;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    f.ascent = os2->usWinAscent;
    f.descent = os2->usWinDescent;
  } else {
    f.ascent = face->ascender;
    f.descent = -face->descender;
  }
  // Advances as the text is shaped, in font units.
  for (int c = 0; c < 256; ++c) {
    const ShapedText shaped = shape_text(f, f.units_per_em, std::string(1, char(c)));
    f.advance[c] = shaped.width();
    f.ink_right[c] = shaped.chars.empty() ? 0 : shaped.chars[0].ink_right;
  }
  f.digit_width = f.advance[static_cast<unsigned char>('0')];
  f.avg_width = (os2 && os2->xAvgCharWidth > 0) ? os2->xAvgCharWidth : f.digit_width;
}

// The ink of a few letters drawn from the face's outlines at 100 pixels to
// the em, in pixels: what tells a bold face from a regular one.
double letter_ink(FT_Face face) {
  if (FT_Set_Pixel_Sizes(face, 0, 100) != 0) return 0;
  double ink = 0;
  for (const char* c = "HIOlnoe"; *c; ++c) {
    if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned y = 0; y < b.rows; ++y)
      for (unsigned x = 0; x < b.width; ++x) ink += b.buffer[std::ptrdiff_t(y) * b.pitch + x] / 255.0;
  }
  return ink;
}

// Whether the face, as shaped, draws figures as high as its capitals rather
// than old-style figures that sit at the height of its small letters.
bool has_lining_figures(const LoadedFace& f) {
  auto top = [&](char c) {
    const ShapedText s = shape_text(f, f.units_per_em, std::string(1, c));
    hb_glyph_extents_t e{};
    if (s.glyphs.empty() || !hb_font_get_glyph_extents(f.hb, s.glyphs[0].index, &e)) return 0.0;
    return double(e.y_bearing);
  };
  const double capital = top('H');
  return top('0') >= 0.85 * capital && top('1') >= 0.85 * capital;
}

hb_font_t* harfbuzz_font(const std::string& file, int index, double units_per_em) {
  hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
  hb_face_t* face = hb_face_create(blob, unsigned(index));
  hb_blob_destroy(blob);
  hb_font_t* font = hb_font_create(face);
  hb_face_destroy(face);
  hb_font_set_scale(font, int(units_per_em), int(units_per_em));
  return font;
}

std::string fc_string(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  return FcPatternGetString(p, object, 0, &s) == FcResultMatch ? reinterpret_cast<char*>(s) : "";
}

const cairo_user_data_key_t kFaceKey{};

FontFileCache::Measures measures_of(const LoadedFace& f) {
  FontFileCache::Measures m;
  m.units_per_em = f.units_per_em, m.ascent = f.ascent, m.descent = f.descent;
  m.avg_width = f.avg_width, m.digit_width = f.digit_width, m.ink = f.ink;
  m.lining_figures = f.lining_figures;
  std::copy(std::begin(f.advance), std::end(f.advance), m.advance);
  std::copy(std::begin(f.ink_right), std::end(f.ink_right), m.ink_right);
  return m;
}

void take_measures(const FontFileCache::Measures& m, LoadedFace& f) {
  f.units_per_em = m.units_per_em, f.ascent = m.ascent, f.descent = m.descent;
  f.avg_width = m.avg_width, f.digit_width = m.digit_width, f.ink = m.ink;
  f.lining_figures = m.lining_figures;
  std::copy(std::begin(m.advance), std::end(m.advance), f.advance);
  std::copy(std::begin(m.ink_right), std::end(m.ink_right), f.ink_right);
}

}  // namespace

HarfBuzzFont::~HarfBuzzFont() {
  if (font_) hb_font_destroy(font_);
}

void HarfBuzzFont::set(std::string file, int index, double units_per_em) {
  file_ = std::move(file), index_ = index, units_per_em_ = units_per_em;
}

HarfBuzzFont::operator hb_font_t*() const {
  std::call_once(made_, [this] { font_ = harfbuzz_font(file_, index_, units_per_em_); });
  return font_;
}

CairoFace::operator cairo_font_face_t*() const {
  std::call_once(made_, [this] {
    face_ = cairo_ft_font_face_create_for_ft_face(ft_, 0);
    if (synthetic_bold_) cairo_ft_font_face_set_synthesize(face_, CAIRO_FT_SYNTHESIZE_BOLD);
    cairo_font_face_set_user_data(face_, &kFaceKey, ft_, [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
  });
  return face_;
}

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

// When the program ends: the faces found or measured in this run are kept
// for the next (once, whatever the number of faces), and fontconfig, which
// keeps parts of a loaded configuration where only destroying it finds them
// again, gets its configuration back.
void FontLibrary::release_configuration() {
  FontLibrary& library = shared();
  std::lock_guard lock(library.mutex_);
  if (library.cache_changed_) library.cache_.write(library.cache_path_);  // a cache not written is only slower
  library.cache_changed_ = false;
  if (library.config_) FcConfigDestroy(library.config_);
  library.config_ = nullptr;
  library.ending_ = true;
}

FontLibrary::FontLibrary() : cache_path_(FontFileCache::default_path()) {
  if (FT_Init_FreeType(&ft_) != 0) throw std::runtime_error(tr("no se pudo preparar FreeType"));
  cache_.read(cache_path_);
  std::atexit(release_configuration);
}

// The whole font configuration, read only when a face is not in the cache of
// font files.
FcConfig* FontLibrary::configuration() {
  if (ending_) throw std::runtime_error(tr("ya no hay letras: el programa está terminando"));
  if (config_) return config_;
  config_ = FcInitLoadConfigAndFonts();
  if (!config_) throw std::runtime_error(tr("no se pudo preparar fontconfig"));
  FcConfigAppFontAddDir(config_, reinterpret_cast<const FcChar8*>(kWineFontFolder));
  return config_;
}

// Keeps what fontconfig found, with what the finding depended on: the
// configuration's files and folders (the user's own too, also when they are
// not there yet), every font folder and the variables that move them.
void FontLibrary::remember_found_files() {
  std::vector<std::string> paths{kWineFontFolder};
  auto add_list = [&](FcStrList* list) {
    for (FcChar8* p; list && (p = FcStrListNext(list));) paths.emplace_back(reinterpret_cast<char*>(p));
    if (list) FcStrListDone(list);
  };
  add_list(FcConfigGetConfigFiles(config_));
  add_list(FcConfigGetConfigDirs(config_));
  add_list(FcConfigGetFontDirs(config_));
  const char* home = std::getenv("HOME");
  const char* xdg_config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_home =
      xdg_config && xdg_config[0] == '/' ? xdg_config : std::string(home ? home : "") + "/.config";
  for (const char* user : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
    paths.push_back(config_home + user);
  if (home) {
    for (const char* user : {"/.fonts.conf", "/.fonts.conf.d", "/.fonts"}) paths.push_back(std::string(home) + user);
  }
  cache_.depend_on(std::move(paths), {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                                      "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"});
}

FontFileCache::Location FontLibrary::find_file(const std::string& family, int fc_weight, int fc_slant) {
  if (auto known = cache_.find(family, fc_weight, fc_slant)) return *known;
  configuration();
  FcPattern* match = nearest_in_family(family, fc_weight, fc_slant);
  if (!match) match = substitute(family, fc_weight, fc_slant);
  if (!match) throw std::runtime_error("no font found for typeface \"" + family + "\"");
  FontFileCache::Location found;
  FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
  found.file = fc_string(match, FC_FILE);
  FcPatternDestroy(match);
  cache_.add(family, fc_weight, fc_slant, found);
  remember_found_files();
  cache_changed_ = true;
  return found;
}

const LoadedFace& FontLibrary::face(std::string_view typeface, int weight, bool italic) {
  const bool bold = weight >= 600;
  // Every control asks again, many times, for its face: each thread keeps the
  // faces it was given by the name as asked, and finds them there without
  // the lock (a face, once loaded, lives as long as the library).
  thread_local std::vector<Request> given;
  for (const Request& r : given)
    if (r.bold == bold && r.italic == italic && r.typeface == typeface) return *r.face;
  const LoadedFace& found = locked_face(typeface, bold, weight, italic);
  given.push_back({std::string(typeface), bold, italic, &found});
  return found;
}

const LoadedFace& FontLibrary::locked_face(std::string_view typeface, bool bold, int weight, bool italic) {
  std::lock_guard lock(mutex_);
  for (const Request& r : requests_)
    if (r.bold == bold && r.italic == italic && r.typeface == typeface) return *r.face;
  const LoadedFace* found = &find_or_load(free_family(typeface), weight, italic);
  requests_.push_back({std::string(typeface), bold, italic, found});
  return *found;
}

const LoadedFace& FontLibrary::find_or_load(const std::string& family, int weight, bool italic) {
  const std::string key = family + (weight >= 600 ? "|b" : "|r") + (italic ? "i" : "");
  for (const auto& e : faces_)
    if (e.key == key) return *e.face;
  return load(family, weight, italic);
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

std::unique_ptr<LoadedFace> FontLibrary::open_face(const std::string& file, int index, const std::string& family) {
  auto f = std::make_unique<LoadedFace>();
  f->file = file;
  f->index = index;
  if (FT_New_Face(ft_, f->file.c_str(), index, &f->ft) != 0)
    throw std::runtime_error(trf("no se puede leer el archivo de letra \"{}\" del tipo \"{}\"", f->file, family));
  f->family = f->ft->family_name ? f->ft->family_name : "";
  f->units_per_em = f->ft->units_per_EM ? f->ft->units_per_EM : 1000;
  f->hb.set(f->file, index, f->units_per_em);
  if (const FontFileCache::Measures* known = cache_.measures(file, index)) {
    take_measures(*known, *f);
    return f;
  }
  read_face_metrics(*f);
  f->ink = letter_ink(f->ft);
  f->lining_figures = has_lining_figures(*f);
  cache_.add({file, index}, measures_of(*f));
  cache_changed_ = true;
  return f;
}

const LoadedFace& FontLibrary::load(const std::string& family, int weight, bool italic) {
  if (ending_) throw std::runtime_error(tr("ya no hay letras: el programa está terminando"));
  const int fc_weight = weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  const int fc_slant = italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
  const FontFileCache::Location found = find_file(family, fc_weight, fc_slant);
  std::unique_ptr<LoadedFace> f = open_face(found.file, found.index, family);
  if (weight >= 600) {
    // A bold cut without lining figures, in a family whose regular face has
    // them, is drawn as the regular face emboldened: figures must read as figures.
    const LoadedFace& regular = find_or_load(family, 400, italic);
    if (!f->lining_figures && regular.lining_figures) {
      FT_Done_Face(f->ft);
      f = open_face(regular.file, regular.index, family);
      f->synthetic_bold = true;
    } else {
      f->synthetic_bold = f->ink < kBoldInk * regular.ink;
    }
  }
  f->cairo.set(f->ft, f->synthetic_bold);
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

double FontLibrary::whole_text_width(const FontSpec& font, std::string_view text_1252) {
  const LoadedFace& f = face(font);
  const double em = points_to_units(font.size);
  const double bold = emboldening(f, f.units_per_em);
  double pen = 0, reach = 0;
  for (char c : text_1252) {
    const auto i = static_cast<unsigned char>(c);
    if (f.ink_right[i] > 0) reach = std::max(reach, pen + f.ink_right[i] + bold);
    pen += f.advance[i];
  }
  return std::max(pen, reach) * em / f.units_per_em;
}

}  // namespace pgw52
