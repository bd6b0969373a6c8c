// The report engine: prints the bands of a report laid out as data, page by
// page, and writes each finished page as a placeable Windows metafile; the
// same pages can be drawn again as one PDF document or as PNG images.
//
// Pagination: details follow one another downwards from the top of the print
// area; a detail that does not fit in the rest of the area starts a new page.
// With a break field, the group footer is printed before a detail whose break
// value (trailing blanks ignored) differs from the value at the previous
// detail. A footer that does not fit starts the new page itself.
//
// Landscape swaps the paper's width and height; the print area keeps its
// edges and is cut to the turned paper (the check report then holds one
// detail a page).
//
// Only the page being filled is held in memory: finished pages go to their
// metafile and, unless nobody will draw them, to a page store on disk, from
// which the PDF is drawn.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_image.hpp"
#include "platform/report/band_placer.hpp"
#include "platform/report/field_binding.hpp"
#include "platform/report/page_calibration.hpp"
#include "platform/report/page_model.hpp"
#include "platform/report/report_layout.hpp"

namespace pgw52 {

class PageStore;

inline constexpr std::size_t kPageNameLimit = 256;  // a PREVIEWQUEUE entry holds 256 characters

// KVT:FONTSTYLE: the weight in its low twelve bits (400 regular, 700 bold;
// 0 keeps each control's weight) plus these flags.
inline constexpr Long kFontStyleItalic = 0x1000;
inline constexpr Long kFontStyleUnderline = 0x2000;
inline constexpr Long kFontStyleStrikeout = 0x4000;

// The override that set_font_all applies: blank face, size 0 or less and
// weight 0 keep the control's own; a negative colour keeps its colour;
// colours are 0x00BBGGRR.
FontOverride font_override(std::string_view face, Long size, Long color, Long style);

// The paper of a report's pages and the height of their print area, upright
// or turned to landscape.
struct PageGeometry {
  Long paper_width = 0, paper_height = 0;
  Long area_height = 0;
};
PageGeometry page_geometry(const ReportLayout& layout, bool landscape);

class ReportEngine {
 public:
  // Page files are written in page_folder (created by open() if missing) as
  // "page0001.wmf", "page0002.wmf", ..., unless name_pages names them.
  ReportEngine(const ReportLayout& layout, const FieldBinding& fields, std::string page_folder);
  ~ReportEngine();

  void open();  // checks the layout and the page folder; throws with one clear message
  void set_font_all(std::string_view face, Long size, Long color, Long style);
  void set_landscape();
  // Before open(): whether the finished pages are kept for drawing them again
  // (pages_pdf, page_image, render_pdf_png), as they are unless told
  // otherwise. A report whose pages nobody will see or print keeps only
  // their metafiles.
  void keep_pages_for_drawing(bool keep);
  void attach(std::vector<std::string>& PREVIEWQUEUE);  // finished pages' full file names, in order
  // Where each finished page is written, asked with its number (from 1) as
  // the page is finished: a full file name, or "" for the page folder's own
  // numbered name. A page that is to end under another name is written there
  // at once, and only once.
  void name_pages(std::function<std::string(std::size_t number)> next_name);

  void print_detail();  // one detail with the current field values
  void end_page();      // finishes the current page if it holds anything

  // One PDF holding every finished page so far, in order, drawn for a printer
  // of that calibration; throws when no page is finished.
  std::string pages_pdf(const PageCalibration& calibration = {});
  // Page `number` (from 1) of the finished pages as a one-page PDF and/or a PNG
  // image; an empty path skips that file.
  void render_pdf_png(std::size_t number, const std::string& pdf_path, const std::string& png_path, double dpi = 100);
  // Page `number` (from 1) of the finished pages as an image at `dpi`, for a
  // screen, drawn for a printer of that calibration.
  PageImage page_image(std::size_t number, double dpi, const PageCalibration& calibration = {});
  // One detail alone on a page of its own, with the current field values; it
  // takes no part in the pagination or the break group.
  void render_detail_alone(const std::string& wmf_path, const std::string& pdf_path);
  // The same page written as its metafile only (none for an empty path), and
  // given back for its files to be written elsewhere (write_pdf_page).
  Page detail_alone(const std::string& wmf_path);

  void close();  // ends the current page; the finished pages stay readable

  std::size_t finished_pages() const { return pages_; }
  std::string page_file(std::size_t number) const;  // page `number`'s numbered name in the page folder
  Long paper_width() const;
  Long paper_height() const;

  ReportEngine(const ReportEngine&) = delete;
  ReportEngine& operator=(const ReportEngine&) = delete;

 private:
  void require_open(const char* what) const;
  void require_drawable() const;  // throws when the pages are not kept for drawing
  void require_page(std::size_t number) const;
  Long area_height() const { return page_geometry(layout_, landscape_).area_height; }
  void place(int band);
  Page blank_page() const;

  const ReportLayout& layout_;
  const FieldBinding& fields_;
  std::string folder_;
  bool open_ = false, landscape_ = false, drawable_ = true;
  std::optional<FontOverride> font_;
  DesignedBands designed_bands_;  // what the placing of each band takes from the layout alone
  std::vector<std::string>* queue_ = nullptr;
  std::function<std::string(std::size_t)> next_name_;
  std::unique_ptr<PageStore> store_;
  std::optional<Page> page_;         // the page being filled
  Long cursor_ = 0;                  // used height of the print area on that page
  std::size_t pages_ = 0;            // finished pages
  std::size_t pdf_pages_ = 0;        // pages in the last PDF built
  PageCalibration pdf_calibration_;  // and the calibration it was drawn with
  std::optional<std::string> previous_group_;
  int detail_band_ = -1, footer_band_ = -1;
};

}  // namespace pgw52
