// Print preview of a report's pages. On a terminal the pages are offered as
// one PDF (opened in the desktop's viewer when there is a display) and the
// user answers whether to print them; with no terminal nothing is shown and
// the answer is the preset one (the command's --print yes|no, default no).
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "data/fields.hpp"
#include "platform/page_image.hpp"

namespace pgw52 {

// Display options of the preview.
enum PreviewOption : int {
  PREVIEW_OPEN_VIEWER = 1,  // open the PDF in the desktop's viewer when there is a display
  PREVIEW_LIST_PAGES = 2,   // list the page files before the question
};

// Where the preview talks to the user.
struct PreviewIo {
  bool interactive = false;      // a terminal on standard input and standard error
  std::istream* in = nullptr;    // answers
  std::ostream* out = nullptr;   // path, page list and question
  bool may_open_viewer = false;  // a display and xdg-open are there
  // The standard streams, interactive when both are terminals.
  static PreviewIo from_terminal();
};

// "yes"/"no" of the command's --print option; false for any other text.
bool parse_print_option(std::string_view text, bool& print);

// Page `number` (from 1) of the attached pages drawn at `dpi` dots per inch.
using PageDrawer = std::function<PageImage(std::size_t number, double dpi)>;

// A window of its own for the preview (the desktop's): it shows the pages and
// returns the user's answer, true to print them.
// returns the user's answer, true to print them. With `no_printer` not empty
// printing is not offered: the window says why and the answer is no.
class PreviewScreen {
 public:
  virtual ~PreviewScreen() = default;
  virtual bool show(std::size_t pages, const PageDrawer& draw, const std::string& no_printer) = 0;
};

// Why no printer can take the pages now, "" when one answers.
using PrinterCheck = std::function<std::string()>;

class PrintPreviewClass {
 public:
  explicit PrintPreviewClass(PreviewIo io = PreviewIo::from_terminal());

  void set_preset_answer(bool print) { preset_ = print; }
  // Shows the pages in `window`, drawn by `draw`, instead of on the terminal.
  void show_on(PreviewScreen* window, PageDrawer draw) {
    window_ = window;
    draw_ = std::move(draw);
  }
  // Printing is offered only when `check` finds a printer that answers: where
  // the pages are already in their copies a run needs no printer, and without
  // one the preview says so and answers no. Without a check it is always offered.
  void offer_printing_when(PrinterCheck check) { printer_check_ = std::move(check); }
  void AttachPages(const std::vector<std::string>& pages, const std::string& pages_pdf);
  void SetOption(int option);
  bool option(int option) const;
  // Shows the pages and returns the print decision: 1 to print, 0 not to.
  Byte ShowPreview();
  // True when ShowPreview shows the pages and asks; false when it only gives the preset answer.
  bool shows_pages() const { return window_ || (io_.interactive && io_.in && io_.out); }
  bool preset_answer() const { return preset_; }
  // Ends the preview and lets go of the pages.
  void EndPreview();

  const std::vector<std::string>& pages() const { return pages_; }
  const std::string& pages_pdf() const { return pdf_; }

 private:
  Byte ask();
  void open_viewer() const;

  PreviewIo io_;
  PreviewScreen* window_ = nullptr;
  PageDrawer draw_;
  PrinterCheck printer_check_;
  bool preset_ = false;
  int options_ = 0;
  std::vector<std::string> pages_;
  std::string pdf_;
};

}  // namespace pgw52
