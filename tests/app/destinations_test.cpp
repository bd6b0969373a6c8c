// Where the pages of a `pgw52 run` go, by destination word.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "app/sample_company.hpp"
#include "support/cups_server.hpp"
#include "support/wmf_reader.hpp"

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

const std::vector<std::string> kFiveOrders = {"N:OP-0001", "N:OP-0002", "N:OP-0003", "N:OP-0004", "N:OP-0005"};

// Payee lines of the sample company's orders, as the check prints them (Windows-1252).
const std::string kTornillo = "*** Ferreter\xED"
                              "a El Tornillo S.A.S. **********";
const std::string kPapeleria = "*** Papeler\xED"
                               "a Central Ltda **********";
const std::string kJuan = "*** Juan P\xE9"
                          "rez G\xF3"
                          "mez **********";

std::vector<std::string> texts_of(const std::string& wmf) {
  std::vector<std::string> out;
  for (const auto& t : test::read_wmf(wmf).texts) out.push_back(t.text);
  return out;
}

bool holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

int pdf_pages(const std::string& pdf) {
  static const std::regex page("/Type\\s*/Page[^s]");
  return int(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

TEST(Pgw52Destinations, MetaFileAndEmailInAnyCaseLeaveNumberedPageCopiesAndTheirList) {
  // Trailing blanks never count, even beyond the width of KVT:DESTINO.
  for (const std::string word : {"MetaFile", "metafile", "EMAIL", "MetaFile     "}) {
    SCOPED_TRACE(word);
    SampleCompany company;
    const std::string base = company.base();
    const Outcome o = company.run(with({"--destination", word, "--tmpfile", base}, kFiveOrders));
    ASSERT_EQ(o.status, 0) << o.err;

    const std::string c1 = base + "001.wmf", c2 = base + "002.wmf", c3 = base + "003.wmf";
    EXPECT_EQ(file_text(base + ".wkv"), "#REPORT,AT(271,479,7927,10063),PAPER(PAPER:USER,8500,11000)#DETAIL,AT()\r\n" +
                                            c1 + "\r\n" + c2 + "\r\n" + c3 + "\r\n");
    EXPECT_FALSE(fs::exists(base + "004.wmf"));
    // Two checks a page, in selection order.
    const auto p1 = texts_of(c1), p2 = texts_of(c2), p3 = texts_of(c3);
    EXPECT_TRUE(holds(p1, kTornillo) && holds(p1, kPapeleria) && !holds(p1, kJuan));
    EXPECT_TRUE(holds(p2, kJuan) && holds(p2, kPapeleria) && !holds(p2, kTornillo));
    EXPECT_TRUE(holds(p3, kPapeleria) && !holds(p3, kJuan) && !holds(p3, kTornillo));
    EXPECT_FALSE(fs::exists(base + ".kvt"));
  }
}

TEST(Pgw52Destinations, ArchivoLeavesAnEmptyKvtAndNoCopies) {
  SampleCompany company;
  const std::string base = company.base();
  const Outcome o = company.run(with({"--destination", "archivo", "--tmpfile", base}, kFiveOrders));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(files_below(company.folder()), (std::vector<std::string>{"cheques.kvt", "empresa.db"}));
  EXPECT_EQ(fs::file_size(base + ".kvt"), 0u);
}

TEST(Pgw52Destinations, DiscoWithPrintYesWritesThePdfPrintFileAtTmpfile) {
  SampleCompany company;
  const std::string base = company.base();
  const Outcome o = company.run(
      with({"--destination", "Disco", "--genprint", "PDF en disco", "--print", "yes", "--tmpfile", base}, kFiveOrders));
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string pdf = file_text(base);
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(pdf_pages(pdf), 3);
  EXPECT_EQ(o.notes(), "");
}

// Only "Disco" in its exact case switches to KVT:GENPRINT printing into a file:
// "disco" is any other word, whose pages go to the current printer as a job.
// (The PDF that the queue writes is not read back: test print servers running
// side by side share the queue's output folder and number their jobs alike.)
TEST(Pgw52Destinations, DiscoInLowerCaseLeavesThePrinterAsItWas) {
  test::CupsServer& cups = test::CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  // As the test server files them: jobs of a user unknown here land with the anonymous PDFs.
  const std::map<std::string, std::string> env{{"CUPS_SERVER", cups.socket()}, {"CUPS_USER", "pgw52-prueba"}};
  SampleCompany company;
  const std::string base = company.base();
  const int before = cups.last_job_id();

  const Outcome lower = company.run(with({"--destination", "disco", "--printer", test::CupsServer::queue, "--genprint",
                                          "Otra", "--print", "yes", "--tmpfile", base},
                                         kFiveOrders),
                                    env);
  ASSERT_EQ(lower.status, 0) << lower.err;
  EXPECT_FALSE(fs::exists(base));
  const int job = cups.last_job_id();
  EXPECT_GT(job, before) << "the pages did not reach the current printer: " << lower.err;

  const Outcome exact = company.run(with({"--destination", "Disco", "--printer", test::CupsServer::queue, "--genprint",
                                          test::CupsServer::queue, "--print", "yes", "--tmpfile", base},
                                         {"N:OP-0005"}),
                                    env);
  ASSERT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(file_text(base).rfind("%PDF-", 0), 0u);
  EXPECT_EQ(cups.last_job_id(), job) << "Disco printed to the queue instead of into the file";
}

}  // namespace
}  // namespace pgw52::e2e
