// The words of a PDF page with their boxes, as poppler's pdftotext -bbox
// finds them, in thousandths of an inch from the page's top left corner.
#pragma once

#include <string>
#include <vector>

#include "platform/report/page_calibration.hpp"

namespace pgw52::test {

struct PdfWord {
  std::string text;  // UTF-8
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Whether pdftotext is installed.
bool have_pdftotext();

// The words of page `page` (from 1) of `pdf`; throws std::runtime_error when
// pdftotext cannot read it.
std::vector<PdfWord> pdf_words(const std::string& pdf, int page = 1);

// The number of pages of `pdf`, as poppler's pdfinfo counts them.
int pdf_page_count(const std::string& pdf);

// How far, at worst, the words of `moved` lie from where the calibration puts
// the words of `designed` (each box at offset + scale times its designed
// place), in thousandths of an inch. Words are matched by text and nearest
// place, since moved words may be read in another order; a word missing from
// `moved`, or one too many, gives infinity.
double worst_miss(const std::vector<PdfWord>& designed, const std::vector<PdfWord>& moved,
                  const PageCalibration& calibration);

}  // namespace pgw52::test
