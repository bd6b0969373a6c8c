// The pages of a posting run on the sample company, compared text by text
// (position, font and content of every drawn text) with the pages kept under
// tests/golden. PGW52_UPDATE_GOLDEN=1 writes the golden files anew after an
// intended change of the report; review their diff before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/sample_company.hpp"
#include "data/cp1252.hpp"
#include "support/wmf_reader.hpp"

namespace pgw52::e2e {
namespace {

std::string describe(const test::WmfPage& page) {
  std::ostringstream out;
  out << "page " << page.right - page.left << "x" << page.bottom - page.top << " " << page.units_per_inch << "\n";
  for (const test::WmfText& t : page.texts)
    out << t.x << " " << t.y << " align " << t.align << " clip " << t.clip_left << "," << t.clip_top << ","
        << t.clip_right << "," << t.clip_bottom << " " << t.font.face << " " << t.font.height << " " << t.font.weight
        << " |" << to_utf8(t.text) << "|\n";
  return out.str();
}

TEST(Pgw52GoldenPages, ThePagesOfTheSampleRunAreTheKeptOnes) {
  SampleCompany company;
  // The second check carries an amount whose words are set smaller to fit their line.
  company.sql("UPDATE CIG SET VALOR = 490490440 WHERE CNSCIG = 'OP-0002';"
              "UPDATE CIGD SET VALOR = 490490440 WHERE CNSCIG = 'OP-0002'");
  const std::string base = company.base();
  const Outcome o = company.run({"--mode", "post", "--destination", "MetaFile", "--tmpfile", base, "N:OP-0001",
                                 "N:OP-0002", "N:OP-0003", "G:GL-0001"});
  ASSERT_EQ(o.status, 0) << o.err;
  const bool update = std::getenv("PGW52_UPDATE_GOLDEN") != nullptr;
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const std::string got = describe(test::read_wmf(base + "00" + std::to_string(page) + ".wmf"));
    const std::string golden =
        std::string(PGW52_SOURCE_DIR) + "/tests/golden/sample_run_page" + std::to_string(page) + ".txt";
    if (update) std::ofstream(golden, std::ios::binary) << got;
    EXPECT_EQ(got, file_text(golden));
  }
}

}  // namespace
}  // namespace pgw52::e2e
