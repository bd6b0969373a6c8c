/*
 * Places bands on the page being filled and writes each finished page to its metafile and, if
 * pages are kept, to the page store. open() comes first, since it finds the bands and resets the
 * counters. From then on print_detail goes through place, which calls end_page when a band does
 * not fit and begins a new page. page_ and cursor_ describe the page being filled, pages_ counts
 * the finished ones. The PDF and image methods read finished pages back from the store, which
 * stays after close().
 */
#include "platform/report/report_engine.hpp"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/report/cairo_page_renderer.hpp"
#include "platform/report/font_library.hpp"
#include "platform/report/page_store.hpp"
#include "platform/report/wmf_page_writer.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

int first_band(const ReportLayout& layout, BandKind kind) {
  for (std::size_t i = 0; i < layout.bands.size(); ++i)
    if (layout.bands[i].kind == kind) return int(i);
  return -1;
}

std::string numbered(const std::string& folder, std::size_t n) {
  char name[32];
  // Four digits are a minimum: 7 gives "page0007.wmf" and 12345 gives "page12345.wmf". The buffer
  // also holds a number of twenty digits.
  std::snprintf(name, sizeof name, "page%04zu.wmf", n);
  return (fs::path(folder) / name).string();
}

}  // namespace

FontOverride font_override(std::string_view face, Long size, Long color, Long style) {
  FontOverride o;
  o.font.face = std::string(left_trim(clip(face)));
  o.font.size = size > 0 ? size : 0;
  // A style of 0x12BC splits into weight 0x2BC, which is 700, and the italic flag 0x1000.
  o.font.weight = int(style & 0xFFF);
  o.font.italic = style & kFontStyleItalic;
  o.font.underline = style & kFontStyleUnderline;
  o.font.strikeout = style & kFontStyleStrikeout;
  o.font.color = color;
  return o;
}

ReportEngine::ReportEngine(const ReportLayout& layout, const FieldBinding& fields, std::string page_folder)
    : layout_(layout), fields_(fields), folder_(std::move(page_folder)) {}

ReportEngine::~ReportEngine() = default;

void ReportEngine::open() {
  check_layout(layout_);
  detail_band_ = first_band(layout_, BandKind::detail);
  // Without a break field a group footer in the layout is ignored; -1 tells print_detail that
  // there is none to place.
  footer_band_ = layout_.break_field.empty() ? -1 : first_band(layout_, BandKind::group_footer);
  if (detail_band_ < 0) throw std::invalid_argument("report " + layout_.name + " has no detail band");
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // The result of create_directories does not decide: what counts is that the folder is there. Its
  // error only explains the failure.
  if (!fs::is_directory(folder_))
    throw std::runtime_error("page folder \"" + folder_ + "\" cannot be used: " + ec.message());
  // Made absolute before the length is checked, since the names handed to the queue carry the
  // whole folder.
  folder_ = fs::absolute(folder_).string();
  if (numbered(folder_, 9999).size() > kPageNameLimit)
    throw std::invalid_argument("page folder \"" + folder_ + "\" is too long: page file names hold at most " +
                                std::to_string(kPageNameLimit) + " characters");
  // The old store must go before the new one is made: both use the same path, and the old one's
  // destructor removes the file of that name.
  store_.reset();
  if (drawable_) store_ = std::make_unique<PageStore>((fs::path(folder_) / "pages.store").string());
  page_.reset();
  cursor_ = 0;
  // Clearing pdf_pages_ as well keeps pages_pdf from handing out a PDF drawn before this open().
  pages_ = pdf_pages_ = 0;
  previous_group_.reset();
  open_ = true;
}

void ReportEngine::require_open(const char* what) const {
  if (!open_) throw std::logic_error(std::string(what) + ": report " + layout_.name + " is not open");
}

void ReportEngine::set_font_all(std::string_view face, Long size, Long color, Long style) {
  // Takes effect for bands placed from now on; texts already on the page keep their fonts.
  font_ = font_override(face, size, color, style);
}

void ReportEngine::set_landscape() { landscape_ = true; }

void ReportEngine::keep_pages_for_drawing(bool keep) { drawable_ = keep; }

// Only the address is kept, so the vector must outlive every later end_page.
void ReportEngine::attach(std::vector<std::string>& PREVIEWQUEUE) { queue_ = &PREVIEWQUEUE; }

void ReportEngine::name_pages(std::function<std::string(std::size_t)> next_name) { next_name_ = std::move(next_name); }

PageGeometry page_geometry(const ReportLayout& layout, bool landscape) {
  PageGeometry g;
  g.paper_width = landscape ? layout.paper_height : layout.paper_width;
  g.paper_height = landscape ? layout.paper_width : layout.paper_height;
  const Long room = g.paper_height - layout.area_top;
  // An area height of 0 or less takes all the room below area_top. On paper 8500 by 11000 turned
  // to landscape, with area_top 500, the room is 8000, so an area of 10000 is cut to 8000.
  g.area_height = layout.area_height > 0 ? std::min(layout.area_height, room) : room;
  return g;
}

Long ReportEngine::paper_width() const { return page_geometry(layout_, landscape_).paper_width; }
Long ReportEngine::paper_height() const { return page_geometry(layout_, landscape_).paper_height; }

Page ReportEngine::blank_page() const {
  Page p;
  p.width = paper_width();
  p.height = paper_height();
  return p;
}

void ReportEngine::place(int band) {
  const Long height = layout_.bands[std::size_t(band)].height;
  // A band that ends exactly at the area's edge still fits. In an area of 10000, bands of 3500 go
  // at 0 and 3500, and the third, which would reach 10500, starts a page. A band taller than the
  // area is placed on a fresh page all the same, as the test is not repeated.
  if (page_ && cursor_ + height > area_height()) end_page();
  if (!page_) {
    page_ = blank_page();
    cursor_ = 0;
  }
  place_band(layout_, band, fields_, font_, FontLibrary::shared(), layout_.area_left, layout_.area_top + cursor_,
             *page_, designed_bands_);
  cursor_ += height;
}

void ReportEngine::print_detail() {
  require_open("print_detail");
  if (!layout_.break_field.empty()) {
    const std::string group(clip(fields_.value(layout_.break_field).text));
    // The first detail has no previous group and so prints no footer. The footer goes through
    // place like a detail, so it can end the page, and it is placed while the fields already hold
    // the detail that follows.
    if (previous_group_ && *previous_group_ != group && footer_band_ >= 0) place(footer_band_);
    previous_group_ = group;
  }
  place(detail_band_);
}

void ReportEngine::end_page() {
  require_open("end_page");
  // With nothing placed since the last page there is nothing to write, so repeated calls make no
  // blank pages.
  if (!page_) return;
  const std::string own = numbered(folder_, pages_ + 1);
  std::string path = next_name_ ? next_name_(pages_ + 1) : std::string();
  if (path.empty()) path = own;
  try {
    write_wmf_page(*page_, path);
  } catch (const std::runtime_error&) {
    // A page that cannot take the name it was to end with is written in the
    // page folder; whoever named it tells why it did not get there.
    if (path == own) throw;
    // The path is changed as well, so that the queue receives the name under which the page was
    // really written.
    path = own;
    write_wmf_page(*page_, path);
  }
  if (store_) store_->append(*page_);
  // Counted after the metafile and the store have both taken the page; if either throws, the page
  // stays current and its number is not used up.
  ++pages_;
  page_.reset();
  cursor_ = 0;
  if (queue_) queue_->push_back(path);
}

// Gives the numbered name even for a page that name_pages sent elsewhere, and does not check that
// the file exists.
std::string ReportEngine::page_file(std::size_t number) const { return numbered(folder_, number); }

std::string ReportEngine::pages_pdf(const PageCalibration& calibration) {
  require_drawable();
  if (pages_ == 0) throw std::runtime_error("report " + layout_.name + " has no finished page");
  const std::string path = (fs::path(folder_) / "pages.pdf").string();
  // Finished pages are only ever added, so an equal count means the same pages: a PDF of three is
  // reused until a fourth is finished, the calibration changes or the file is gone.
  if (pdf_pages_ == pages_ && pdf_calibration_ == calibration && fs::exists(path)) return path;
  PdfDocument pdf(path);
  store_->for_each([&](std::size_t, const Page& page) {
    pdf.add(page, FontLibrary::shared(), calibration);
    return true;
  });
  pdf.finish();
  pdf_pages_ = pages_;
  pdf_calibration_ = calibration;
  return path;
}

void ReportEngine::require_drawable() const {
  if (!drawable_) throw std::logic_error("report " + layout_.name + " keeps no pages for drawing");
}

void ReportEngine::require_page(std::size_t number) const {
  require_drawable();
  if (!store_ || number == 0 || number > pages_)
    throw std::out_of_range("report " + layout_.name + " has no finished page " + std::to_string(number));
}

PageImage ReportEngine::page_image(std::size_t number, double dpi, const PageCalibration& calibration) {
  require_page(number);
  PageImage image;
  // The store is read from its first page, so a later page costs reading those before it;
  // returning false stops once the wanted one is drawn.
  store_->for_each([&](std::size_t n, const Page& page) {
    if (n != number) return true;
    image = draw_page_image(page, FontLibrary::shared(), dpi, calibration);
    return false;
  });
  return image;
}

void ReportEngine::render_pdf_png(std::size_t number, const std::string& pdf_path, const std::string& png_path,
                                  double dpi) {
  require_page(number);
  store_->for_each([&](std::size_t n, const Page& page) {
    if (n != number) return true;
    if (!pdf_path.empty()) {
      PdfDocument pdf(pdf_path);
      pdf.add(page, FontLibrary::shared());
      pdf.finish();
    }
    if (!png_path.empty()) write_png_page(page, png_path, FontLibrary::shared(), dpi);
    return false;
  });
}

void ReportEngine::render_detail_alone(const std::string& wmf_path, const std::string& pdf_path) {
  // The metafile is written while the argument is evaluated, before the PDF; if that throws, no
  // PDF is begun.
  write_pdf_page(detail_alone(wmf_path), pdf_path, FontLibrary::shared());
}

Page ReportEngine::detail_alone(const std::string& wmf_path) {
  require_open("render_detail_alone");
  Page page = blank_page();
  // Uses the detail band found by open() and a local page, leaving page_, cursor_ and pages_ as
  // they were.
  place_band(layout_, detail_band_, fields_, font_, FontLibrary::shared(), layout_.area_left, layout_.area_top, page,
             designed_bands_);
  if (!wmf_path.empty()) write_wmf_page(page, wmf_path);
  return page;
}

void ReportEngine::close() {
  if (!open_) return;
  // Must run while open_ is still set, because end_page requires it; if it throws, the report
  // stays open.
  end_page();
  open_ = false;
}

}  // namespace pgw52
