// The report's typefaces, found through fontconfig and measured with FreeType.
// The files found are kept between runs (font_file_cache.hpp): a run whose
// faces are known there does not read the font configuration at all.
//
// The report's faces map to metric-compatible free fonts: Arial to Liberation
// Sans, Times New Roman to Liberation Serif, Courier New to Liberation Mono,
// Garamond to EB Garamond (its 12 cut) and
// Tahoma to the Tahoma of the Wine fonts, whose folder is added to this
// program's own font configuration (the system's is left as it is). Any other
// face goes to fontconfig as it is named.
#pragma once

#include <cairo.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/font_file_cache.hpp"
#include "platform/report/report_layout.hpp"

typedef struct _FcConfig FcConfig;
typedef struct _FcPattern FcPattern;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;

namespace pgw52 {

// A face as cairo draws it, made when it is first drawn (by whichever thread
// draws it first): a run that only measures its texts, as one writing
// metafiles, never loads cairo.
class CairoFace {
 public:
  void set(FT_Face face, bool synthetic_bold) { ft_ = face, synthetic_bold_ = synthetic_bold; }
  operator cairo_font_face_t*() const;  // emboldened when synthetic_bold

 private:
  FT_Face ft_ = nullptr;
  bool synthetic_bold_ = false;
  mutable std::once_flag made_;
  mutable cairo_font_face_t* face_ = nullptr;
};

// A face as HarfBuzz shapes it, scaled in font units, made when a text of it
// is first shaped: a run whose measures come from the font cache and that
// draws no page itself (metafiles) never loads HarfBuzz.
class HarfBuzzFont {
 public:
  HarfBuzzFont() = default;
  HarfBuzzFont(const HarfBuzzFont&) = delete;
  HarfBuzzFont& operator=(const HarfBuzzFont&) = delete;
  ~HarfBuzzFont();
  void set(std::string file, int index, double units_per_em);
  operator hb_font_t*() const;

 private:
  std::string file_;
  int index_ = 0;
  double units_per_em_ = 1000;
  mutable std::once_flag made_;
  mutable hb_font_t* font_ = nullptr;
};

// One font file, with the metrics the report needs in font units.
struct LoadedFace {
  std::string family;  // as the font file names it
  std::string file;
  int index = 0;  // of the face in its file
  FT_Face ft = nullptr;
  CairoFace cairo;
  HarfBuzzFont hb;
  bool synthetic_bold = false;
  double ink = 0;               // ink of a few letters at 100 pixels to the em
  bool lining_figures = false;  // its figures, as shaped, stand as high as its capitals
  double units_per_em = 1000;
  double ascent = 0, descent = 0;  // cell above and below the baseline
  double avg_width = 0;            // average character width
  double digit_width = 0;          // advance of "0"
  double advance[256] = {};        // shaped advance of each Windows-1252 character
  double ink_right[256] = {};      // right end of its ink from its origin (emboldening aside)
};

// Metrics of a font at its size, in thousandths of an inch.
struct FontMetrics {
  double em = 0;  // the font's size
  double ascent = 0;
  double height = 0;      // ascent plus descent
  double char_width = 0;  // the wider of the average character and a digit
};

class FontLibrary {
 public:
  static FontLibrary& shared();  // the process's library, set up on first use

  // The face file for a typeface name and style; throws std::runtime_error
  // naming the face when no font at all can be found.
  const LoadedFace& face(std::string_view typeface, int weight, bool italic);
  const LoadedFace& face(const FontSpec& font) { return face(font.face, font.weight, font.italic); }

  FontMetrics metrics(const FontSpec& font);
  double text_width(const FontSpec& font, std::string_view text_1252);  // thousandths of an inch
  // The room a text needs to be drawn whole: its width, or further right
  // where the ink of a character reaches past the text's end.
  double whole_text_width(const FontSpec& font, std::string_view text_1252);

  static std::string free_family(std::string_view typeface);  // "Arial" -> "Liberation Sans"

  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

 private:
  FontLibrary();
  static void release_configuration();
  const LoadedFace& locked_face(std::string_view typeface, bool bold, int weight, bool italic);
  FcConfig* configuration();
  FontFileCache::Location find_file(const std::string& family, int fc_weight, int fc_slant);
  void remember_found_files();
  const LoadedFace& find_or_load(const std::string& family, int weight, bool italic);
  const LoadedFace& load(const std::string& family, int weight, bool italic);
  std::unique_ptr<LoadedFace> open_face(const std::string& file, int index, const std::string& family);
  FcPattern* nearest_in_family(const std::string& family, int fc_weight, int fc_slant);
  FcPattern* substitute(const std::string& family, int fc_weight, int fc_slant);

  struct Entry {
    std::string key;
    std::unique_ptr<LoadedFace> face;
  };
  // A typeface name and style as the report asks for it, and the face it found.
  struct Request {
    std::string typeface;
    bool bold, italic;
    const LoadedFace* face;
  };
  std::mutex mutex_;
  FcConfig* config_ = nullptr;  // read only when a face is not in cache_
  bool ending_ = false;
  std::string cache_path_;
  FontFileCache cache_;
  bool cache_changed_ = false;  // faces found or measured since the cache was written
  FT_Library ft_ = nullptr;
  std::vector<Entry> faces_;
  std::vector<Request> requests_;
};

// How far the ink of an emboldened glyph reaches past its outline's, at `em`:
// FreeType widens the outline by a 24th of the em.
inline double emboldening(const LoadedFace& face, double em) { return face.synthetic_bold ? em / 24.0 : 0.0; }

// Points to thousandths of an inch.
inline double points_to_units(double points) { return points * 1000.0 / 72.0; }

}  // namespace pgw52
