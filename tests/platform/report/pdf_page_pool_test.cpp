#include "platform/report/pdf_page_pool.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/atomic_file.hpp"
#include "platform/report/cairo_page_renderer.hpp"
#include "platform/report/font_library.hpp"

#include "support/pdf_words.hpp"
#include "support/temp_dir.hpp"

using namespace pgw52;
namespace fs = std::filesystem;

namespace {

Page page_saying(const std::string& word) {
  Page page{8500, 11000, {}};
  PlacedText t;
  t.text = word;
  t.left = 500;
  t.top = 500;
  t.right = 4000;
  t.bottom = 800;
  t.font = FontSpec{"Arial", 12, 400};
  page.texts.push_back(t);
  return page;
}

}  // namespace

// Each page comes back with its metafile and its PDF under their names, or,
// when one of them cannot be written, with its reason and neither file.
TEST(PdfPagePool, PagesComeBackInTheOrderHandedOverEachWithItsOwnOutcome) {
  const test::TempDir temp;
  const fs::path& dir = temp.path();
  constexpr Long kPages = 40;
  constexpr Long kUnwritable = 7;
  fs::create_directories(dir / "page7.pdf");  // a folder where the PDF must go
  {
    PdfPagePool pool(4);
    std::vector<PdfPagePool::Drawn> drawn;
    for (Long n = 1; n <= kPages; ++n) {
      const std::string name = "page" + std::to_string(n);
      pool.draw(n, page_saying("Pagina" + std::to_string(n)), (dir / (name + ".pdf")).string(),
                (dir / (name + ".wmf")).string());
      for (auto& d : pool.take_drawn(false)) drawn.push_back(std::move(d));
    }
    for (auto& d : pool.take_drawn(true)) drawn.push_back(std::move(d));
    ASSERT_EQ(drawn.size(), std::size_t(kPages));
    for (Long n = 1; n <= kPages; ++n) {
      SCOPED_TRACE(n);
      const PdfPagePool::Drawn& d = drawn[std::size_t(n - 1)];
      EXPECT_EQ(d.key, n);
      EXPECT_EQ(d.error.empty(), n != kUnwritable) << d.error;
    }
    EXPECT_NE(drawn[kUnwritable - 1].error.find((dir / "page7.pdf").string()), std::string::npos);
    EXPECT_TRUE(pool.take_drawn(true).empty());
  }
  for (Long n = 1; n <= kPages; ++n)
    EXPECT_EQ(fs::is_regular_file(dir / ("page" + std::to_string(n) + ".wmf")), n != kUnwritable) << n;
  if (!test::have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  for (Long n = 1; n <= kPages; ++n) {
    if (n == kUnwritable) continue;
    SCOPED_TRACE(n);
    const auto words = test::pdf_words((dir / ("page" + std::to_string(n) + ".pdf")).string());
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "Pagina" + std::to_string(n));
  }
}

// The PDF's bytes reach its file in large blocks; a block the disk refuses
// fails the page with the system's reason, and no file is left under its name.
TEST(PdfPagePool, APdfTheDiskRefusesFailsWithItsReasonAndLeavesNoFile) {
  const test::TempDir temp;
  const std::string path = (temp.path() / "full.pdf").string();
  set_whole_file_fault(
      [&](WholeFileStep step, const std::string& p) { return step == WholeFileStep::Write && p == path ? ENOSPC : 0; });
  std::string error;
  try {
    write_pdf_page(page_saying("Lleno"), path, FontLibrary::shared());
  } catch (const std::exception& e) {
    error = e.what();
  }
  set_whole_file_fault({});
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(temp.path()));
}
