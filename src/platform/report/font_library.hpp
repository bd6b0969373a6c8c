// The report's typefaces, found through fontconfig and measured with FreeType.
//
// The report's faces map to metric-compatible free fonts: Arial to Liberation
// Sans, Times New Roman to Liberation Serif, Garamond to EB Garamond (its 12 cut) and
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

#include "platform/report/report_layout.hpp"

typedef struct _FcConfig FcConfig;
typedef struct _FcPattern FcPattern;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace pgw52 {

// One font file, with the metrics the report needs in font units.
struct LoadedFace {
  std::string family;      // as the font file names it
  std::string file;
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
  double units_per_em = 1000;
  double ascent = 0, descent = 0;  // cell above and below the baseline
  double avg_width = 0;            // average character width
  double digit_width = 0;          // advance of "0"
  double advance[256] = {};        // advance of each Windows-1252 character
};

// Metrics of a font at its size, in thousandths of an inch.
struct FontMetrics {
  double em = 0;        // the font's size
  double ascent = 0;
  double height = 0;    // ascent plus descent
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

  static std::string free_family(std::string_view typeface);  // "Arial" -> "Liberation Sans"

  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

 private:
  FontLibrary();
  static void release_configuration();
  const LoadedFace& load(const std::string& family, int weight, bool italic);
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
  FcConfig* config_ = nullptr;
  FT_Library ft_ = nullptr;
  std::vector<Entry> faces_;
  std::vector<Request> requests_;
};

// Points to thousandths of an inch.
inline double points_to_units(double points) { return points * 1000.0 / 72.0; }

}  // namespace pgw52
