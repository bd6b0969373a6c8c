// Draws pages with cairo: into a PDF document of many pages, or a PNG image.
#pragma once

#include <cairo.h>

#include <memory>
#include <span>
#include <string>

#include "platform/atomic_file.hpp"

#include "platform/page_image.hpp"
#include "platform/report/font_library.hpp"
#include "platform/report/page_calibration.hpp"
#include "platform/report/page_model.hpp"

namespace pgw52 {

// Draws the page's texts on `cr`, whose user space is in thousandths of an
// inch, moved on the paper as `calibration` says; `strokes` go under the texts.
void draw_page(cairo_t* cr, const Page& page, FontLibrary& fonts, const PageCalibration& calibration = {},
               std::span<const Stroke> strokes = {});

// A PDF document written page by page. The file appears under its name only
// when finish() succeeds; until then it has none (or a temporary one).
class PdfDocument {
 public:
  explicit PdfDocument(std::string path);
  ~PdfDocument();  // an unfinished document is removed
  // One page of the size of `page`, drawn as draw_page draws it.
  void add(const Page& page, FontLibrary& fonts, const PageCalibration& calibration = {},
           std::span<const Stroke> strokes = {});
  void finish();  // throws std::runtime_error naming the file on failure
  std::size_t pages() const { return pages_; }

  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

 private:
  std::string path_;
  struct Sink;
  std::unique_ptr<WholeFile> file_;
  std::unique_ptr<Sink> sink_;  // the document's bytes on their way to file_
  cairo_surface_t* surface_ = nullptr;
  std::size_t pages_ = 0;
};

// Writes the page alone as a one-page PDF. Pages may be written so on several
// threads at once: each has its own document, and the fonts' faces are used
// only through cairo, which locks a face while it reads it.
void write_pdf_page(const Page& page, const std::string& path, FontLibrary& fonts);

// Writes the page as a PNG image at `dpi` dots per inch, white background.
void write_png_page(const Page& page, const std::string& path, FontLibrary& fonts, double dpi = 100);

// The page as an image in memory at `dpi` dots per inch, white background,
// drawn as draw_page draws it.
PageImage draw_page_image(const Page& page, FontLibrary& fonts, double dpi, const PageCalibration& calibration = {},
                          std::span<const Stroke> strokes = {});

}  // namespace pgw52
