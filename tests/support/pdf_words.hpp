// The words of a PDF page with their boxes, as poppler's pdftotext -bbox
// finds them, in thousandths of an inch from the page's top left corner.
#pragma once

#include <string>
#include <vector>

namespace pgw52::test {

struct PdfWord {
  std::string text;  // UTF-8
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Whether pdftotext is installed.
bool have_pdftotext();

// The words of the first page of `pdf`; throws std::runtime_error when
// pdftotext cannot read it.
std::vector<PdfWord> pdf_words(const std::string& pdf);

}  // namespace pgw52::test
