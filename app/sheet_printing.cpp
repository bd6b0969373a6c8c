/*
 * Draws the sheet into a PDF inside a new page folder and hands that file to the printer, turning
 * exceptions on the way into a failed result.
 */
#include "sheet_printing.hpp"

#include <filesystem>
#include <string>

#include "platform/page_folder.hpp"
#include "platform/report/cairo_page_renderer.hpp"

namespace pgw52::app {

PrintResult print_calibration_sheet(const CalibrationSheet& sheet, const Printer& printer) {
  PrintResult r;
  PageFolder folder(default_page_parent());
  if (folder.path().empty()) {
    r.message = folder.error();
    return r;
  }
  try {
    const std::string path = (std::filesystem::path(folder.path()) / "calibracion.pdf").string();
    PdfDocument pdf(path);
    pdf.add(sheet.page, FontLibrary::shared(), sheet.printed_with, sheet.strokes);
    // The PDF has to be finished before its path goes to the printer, which works from the file
    // and not from `pdf`.
    pdf.finish();
    r = printer.print_pdf(path, kSheetJobTitle);
  } catch (const std::exception& e) {
    r.ok = false;
    r.message = e.what();
  }
  return r;
}

}  // namespace pgw52::app
