/*
 * Turns a laid-out page into cairo drawing calls and carries the resulting bytes to a file or into
 * memory. Both outputs go through draw_page, which works in thousandths of an inch; the caller
 * first scales the context to PDF points or to pixels. For files, cairo hands its bytes to
 * write_into, which gathers them in a BufferedFile in front of a WholeFile. The file is named only
 * after cairo has ended without error and the last block is flushed. A PdfDocument is therefore
 * constructed, given its pages with add, and closed once with finish.
 */
#include "platform/report/cairo_page_renderer.hpp"

#include <cairo-pdf.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <stdexcept>
#include <vector>

#include "data/fields.hpp"
#include "platform/atomic_file.hpp"
#include "platform/messages.hpp"
#include "platform/report/text_shaping.hpp"

namespace pgw52 {
namespace {

// PDF surfaces measure in points, 72 to the inch, while pages measure in thousandths of an inch: a
// width of 8500 becomes 612 points.
constexpr double kPointsPerUnit = 72.0 / 1000.0;

[[noreturn]] void fail(const std::string& path, const std::string& why) {
  throw std::runtime_error(trf("no se puede escribir el archivo de página \"{}\": {}", path, why));
}

// Red lies in the lowest byte, then green, then blue, so 0x0000FF is pure red. Bits above the
// lowest 24 are ignored.
void set_color(cairo_t* cr, Long colorref) {
  const auto c = static_cast<unsigned long>(colorref);
  cairo_set_source_rgb(cr, double(c & 0xFF) / 255.0, double((c >> 8) & 0xFF) / 255.0, double((c >> 16) & 0xFF) / 255.0);
}

void draw_line_through(cairo_t* cr, double x, double y, double width, double em) {
  cairo_set_line_width(cr, em / 16.0);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + width, y);
  cairo_stroke(cr);
}

// The text as it is drawn in its box: a right-aligned text without the
// leading blanks of its picture, then cut after the last character that fits
// whole between the box's edge and its indent.
ShapedText text_in_box(const PlacedText& t, const LoadedFace& face, double em) {
  const std::string_view text = t.align == Align::right ? left_trim(t.text) : std::string_view(t.text);
  ShapedText shaped = shape_text(face, em, text);
  // The room runs from the anchor to the edge the text grows towards: the right edge for a
  // left-aligned text, the left edge otherwise. With left 100, right 500 and an anchor at 120, a
  // left-aligned text has 380 units.
  const double room = t.align == Align::left ? double(t.right - t.anchor_x()) : double(t.anchor_x() - t.left);
  const std::size_t fit = chars_that_fit(shaped, room);
  if (fit < shaped.chars.size()) shaped = first_chars(shaped, fit);
  return shaped;
}

// Glyph positions in the shaped text are relative to its start and are moved here to the page. The
// clusters tell cairo which UTF-8 bytes each run of glyphs stands for, which lets a PDF keep the
// text searchable. Their byte and glyph counts must add up to the whole text, or cairo puts the
// context in an error state.
void show_shaped(cairo_t* cr, const ShapedText& s, double x, double baseline) {
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(s.glyphs.size());
  for (const ShapedGlyph& g : s.glyphs) glyphs.push_back({g.index, x + g.x, baseline + g.y});
  std::vector<cairo_text_cluster_t> clusters;
  clusters.reserve(s.chars.size());
  for (const ShapedChar& c : s.chars) clusters.push_back({int(c.bytes), int(c.glyphs)});
  cairo_show_text_glyphs(cr, s.utf8.data(), int(s.utf8.size()), glyphs.data(), int(glyphs.size()), clusters.data(),
                         int(clusters.size()), cairo_text_cluster_flags_t(0));
}

void draw_text(cairo_t* cr, const PlacedText& t, FontLibrary& fonts) {
  const FontMetrics m = fonts.metrics(t.font);
  const LoadedFace& face = fonts.face(t.font);
  const ShapedText shaped = text_in_box(t, face, m.em);
  if (shaped.chars.empty()) return;
  const double width = shaped.width();
  // The width is that of the text after any cut, so a shortened right-aligned text still ends at
  // its anchor.
  const double x = t.align == Align::left ? double(t.anchor_x()) : double(t.anchor_x()) - width;
  const double baseline = double(t.top) + m.ascent;
  cairo_save(cr);
  cairo_rectangle(cr, t.left, t.top, t.right - t.left, t.bottom - t.top);
  // Cutting by characters goes by measured widths; the clip also stops ink that overhangs a
  // glyph's width, and an underline that falls below the box. The restore at the end lifts it for
  // the next text.
  cairo_clip(cr);
  cairo_set_font_face(cr, face.cairo);
  cairo_set_font_size(cr, m.em);
  set_color(cr, t.font.color);
  show_shaped(cr, shaped, x, baseline);
  // The offsets are parts of the em: at an em of 160 the underline lies 16 units below the
  // baseline and the strikeout 40 above it.
  if (t.font.underline) draw_line_through(cr, x, baseline + m.em / 10.0, width, m.em);
  if (t.font.strikeout) draw_line_through(cr, x, baseline - m.em / 4.0, width, m.em);
  cairo_restore(cr);
}

void draw_strokes(cairo_t* cr, std::span<const Stroke> strokes) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);  // the corners of a frame close
  for (const Stroke& s : strokes) {
    cairo_set_line_width(cr, s.width);
    cairo_move_to(cr, s.x1, s.y1);
    cairo_line_to(cr, s.x2, s.y2);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// Hinting would fit glyph shapes and measures to the device's pixels, so one text would look
// different at each resolution. The context keeps its own copy of the options, so they can be
// destroyed at once.
void use_linear_metrics(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

}  // namespace

void draw_page(cairo_t* cr, const Page& page, FontLibrary& fonts, const PageCalibration& calibration,
               std::span<const Stroke> strokes) {
  use_linear_metrics(cr);
  cairo_save(cr);
  // A point (x, y) of the page lands at (offset + scale * x, offset + scale * y) of the paper.
  cairo_translate(cr, calibration.offset_x, calibration.offset_y);
  // The scale comes after the translation so that the offset itself is not scaled: with an offset
  // of 50 and a scale of 1.01, x = 1000 lands at 1060, not at 1060.5.
  cairo_scale(cr, calibration.scale_x, calibration.scale_y);
  if (!strokes.empty()) draw_strokes(cr, strokes);
  for (const PlacedText& t : page.texts) draw_text(cr, t, fonts);
  cairo_restore(cr);
}

namespace {

// Where cairo hands over the bytes of a document or an image: in pieces of a
// few bytes each, gathered here so that the file is written in large blocks.
struct BufferedFile {
  static constexpr std::size_t kBlock = std::size_t(64) * 1024;
  WholeFile& file;
  std::string pending{};
  int error = 0;

  // The first error sticks: later bytes are dropped and the error number stays for the caller to
  // report.
  void put(std::string_view bytes) {
    if (error != 0) return;
    pending.append(bytes);
    if (pending.size() >= kBlock) flush();
  }
  // Less than a block may remain after cairo's last piece, so the owner must call this once more
  // before naming the file.
  int flush() {
    if (error == 0 && !pending.empty()) error = file.write(pending);
    pending.clear();
    return error;
  }
};

cairo_status_t write_into(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<BufferedFile*>(closure);
  out->put(std::string_view(reinterpret_cast<const char*>(data), length));
  // The error status makes cairo stop and report the failure as its own; the system's error number
  // remains in the BufferedFile.
  return out->error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Page files reach the disk together, in the run's one pass.
WholeFileOptions page_file(const std::string& path) { return {.temporary = path + ".part", .flush = false}; }

}  // namespace

struct PdfDocument::Sink : BufferedFile {};

PdfDocument::PdfDocument(std::string path)
    : path_(std::move(path)), file_(std::make_unique<WholeFile>(path_, page_file(path_))) {
  if (const int e = file_->open(); e != 0) fail(path_, trf("no se puede crear {}", path_) + ": " + std::strerror(e));
  sink_ = std::make_unique<Sink>(Sink{{*file_}});
  surface_ = cairo_pdf_surface_create_for_stream(write_into, sink_.get(), 612, 792);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    // The destructor does not run when a constructor throws, so the surface has to be released
    // here.
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    fail(path_, trf("no se puede crear {}", path_));
  }
}

// Destroying the surface makes cairo finish the document, which may still call write_into. That
// works because this body runs before the members, sink_ and file_ among them, are destroyed.
PdfDocument::~PdfDocument() {
  // The document not finished is discarded with its file.
  if (surface_) cairo_surface_destroy(surface_);
}

void PdfDocument::add(const Page& page, FontLibrary& fonts, const PageCalibration& calibration,
                      std::span<const Stroke> strokes) {
  if (!surface_) fail(path_, tr("el documento ya está terminado"));
  // The size has to be set before anything is drawn on the page; it replaces the one given when
  // the surface was created, so pages of one document may differ in size.
  cairo_pdf_surface_set_size(surface_, page.width * kPointsPerUnit, page.height * kPointsPerUnit);
  cairo_t* cr = cairo_create(surface_);
  cairo_scale(cr, kPointsPerUnit, kPointsPerUnit);
  draw_page(cr, page, fonts, calibration, strokes);
  cairo_show_page(cr);
  // The context holds the first error of all the calls above, so one check after the page is shown
  // covers them; it must be read before the context is destroyed.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS) fail(path_, cairo_status_to_string(status));
  ++pages_;
}

void PdfDocument::finish() {
  if (!surface_) fail(path_, tr("el documento ya está terminado"));
  // Finishing makes cairo write the rest of the document through write_into, so sink_ can only be
  // flushed for the last time after this.
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  // A null surface marks the document as ended: add and finish then refuse, and the destructor
  // does not release it twice.
  surface_ = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) {
    file_->discard();
    fail(path_, cairo_status_to_string(status));
  }
  if (const int e = sink_->flush(); e != 0)
    fail(path_, trf("no se puede escribir {}", path_) + ": " + std::strerror(e));
  if (const int e = file_->name(); e != 0)
    fail(path_, trf("no se puede poner {} en su lugar", path_) + ": " + std::strerror(e));
}

void write_pdf_page(const Page& page, const std::string& path, FontLibrary& fonts) {
  PdfDocument pdf(path);
  pdf.add(page, fonts);
  pdf.finish();
}

namespace {

// The page drawn on white paper at `dpi` dots per inch.
cairo_surface_t* draw_on_paper(const Page& page, FontLibrary& fonts, double dpi,
                               const PageCalibration& calibration = {}, std::span<const Stroke> strokes = {}) {
  // Pixels per page unit: 0.1 at 100 dpi. Rounding up keeps a partly covered last pixel, so a
  // width of 8505 gives 851 pixels.
  const double scale = dpi / 1000.0;
  const int w = int(std::ceil(page.width * scale)), h = int(std::ceil(page.height * scale));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // A new image surface starts as zeros, which is black in this format, so the paper has to be
  // painted before the page.
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  draw_page(cr, page, fonts, calibration, strokes);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixels are read directly, as draw_page_image does. The
  // caller owns the returned surface and must destroy it.
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace

void write_png_page(const Page& page, const std::string& path, FontLibrary& fonts, double dpi) {
  cairo_surface_t* surface = draw_on_paper(page, fonts, dpi);
  WholeFile file(path, page_file(path));
  int e = file.open();
  if (e != 0) {
    // The surface is a bare handle and fail throws, so it is released before each failure is
    // reported.
    cairo_surface_destroy(surface);
    fail(path, trf("no se puede crear {}", path) + ": " + std::strerror(e));
  }
  BufferedFile out{file};
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, write_into, &out);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) fail(path, cairo_status_to_string(status));
  if ((e = out.flush()) != 0) fail(path, trf("no se puede escribir {}", path) + ": " + std::strerror(e));
  if ((e = file.name()) != 0) fail(path, trf("no se puede poner {} en su lugar", path) + ": " + std::strerror(e));
}

PageImage draw_page_image(const Page& page, FontLibrary& fonts, double dpi, const PageCalibration& calibration,
                          std::span<const Stroke> strokes) {
  cairo_surface_t* surface = draw_on_paper(page, fonts, dpi, calibration, strokes);
  PageImage image;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    image.stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The pixels belong to the surface and must be copied before it is destroyed. Rows are stride
    // bytes apart, which may be more than the pixels of a row take, so a reader must step by
    // stride and not by width.
    image.pixels.assign(data, data + std::size_t(image.stride) * std::size_t(image.height));
  }
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(trf("no se puede dibujar la imagen de la página: {}", cairo_status_to_string(status)));
  return image;
}

}  // namespace pgw52
