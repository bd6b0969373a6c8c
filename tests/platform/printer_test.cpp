#include "platform/printer.hpp"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/cups_printer.hpp"
#include "support/cups_server.hpp"

namespace pgw52 {
namespace {
namespace fs = std::filesystem;
using test::CupsServer;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int pdf_pages(const std::string& pdf) {
  const std::regex page(R"(/Type\s*/Page[^s])");
  return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

struct PrinterTest : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pgw52-printer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    pdf = (dir / "paginas.pdf").string();
    test::write_test_pdf(pdf, 2);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  std::string pdf;
};

TEST_F(PrinterTest, PrintsToTheQueueWithTheRequestedCopies) {
  CupsServer& cups = CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  cups.point_here();
  Printer printer;
  printer.select(CupsServer::queue);
  printer.set_copies(3);
  const PrintResult r = printer.print_pdf(pdf, "pgw52-copias");
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_GT(r.job_id, 0);

  const std::string out = cups.wait_for_output(r.job_id, "pgw52-copias");
  ASSERT_FALSE(out.empty()) << "the queue wrote no PDF for job " << r.job_id;
  EXPECT_EQ(slurp(out).substr(0, 5), "%PDF-");
  EXPECT_EQ(cups_job(r.job_id).copies, 3);
  fs::remove(out);
}

TEST_F(PrinterTest, CurrentPrinterIsTheChosenOneElseTheServerDefault) {
  CupsServer& cups = CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  cups.point_here();
  ASSERT_EQ(std::system(("/usr/sbin/lpadmin -h " + cups.socket() + " -d " + CupsServer::queue).c_str()), 0);
  Printer printer;
  EXPECT_EQ(printer.current_name(), CupsServer::queue);
  printer.select("OTRA   ");
  EXPECT_EQ(printer.current_name(), "OTRA");
}

TEST_F(PrinterTest, UnknownPrinterIsOneClearMessage) {
  CupsServer& cups = CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  cups.point_here();
  Printer printer;
  printer.select("NOEXISTE");
  const PrintResult r = printer.print_pdf(pdf, "pgw52-noexiste");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "No se pudo imprimir: La impresora \"NOEXISTE\" no existe");
}

TEST_F(PrinterTest, ServerThatDoesNotAnswerIsOneClearMessage) {
  const char* former = std::getenv("CUPS_SERVER");
  const std::string keep = former ? former : "";
  const std::string nowhere = (dir / "no-hay-servidor.sock").string();
  setenv("CUPS_SERVER", nowhere.c_str(), 1);
  Printer printer;
  EXPECT_EQ(printer.current_name(), "");
  printer.select("CUALQUIERA");
  const PrintResult r = printer.print_pdf(pdf, "pgw52-sin-servidor");
  if (former) setenv("CUPS_SERVER", keep.c_str(), 1);
  else unsetenv("CUPS_SERVER");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "No se pudo imprimir: El servidor de impresoras " + nowhere + " no responde");
}

TEST_F(PrinterTest, PrintIntoAFileHoldsEveryCopy) {
  struct Case { int copies; int pages; };
  for (const Case c : {Case{1, 2}, Case{3, 6}}) {
    Printer printer;
    printer.select("CUALQUIERA");
    printer.set_print_to_file(true);
    const fs::path target = dir / ("salida" + std::to_string(c.copies));
    printer.set_print_file(target.string());
    printer.set_copies(c.copies);
    const PrintResult r = printer.print_pdf(pdf, "pgw52");
    ASSERT_TRUE(r.ok) << r.message;
    const std::string printed = slurp(target);
    EXPECT_EQ(printed.substr(0, 5), "%PDF-");
    EXPECT_EQ(pdf_pages(printed), c.pages) << c.copies << " copies";
    if (c.copies == 1) {
      EXPECT_EQ(printed, slurp(pdf));
    }
  }
  for (const auto& e : fs::directory_iterator(dir))  // no temporary file left behind
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(PrinterTest, PrintIntoAFolderThatIsNotThereLosesNothing) {
  Printer printer;
  printer.set_print_to_file(true);
  printer.set_print_file((dir / "no-existe" / "salida").string());
  const PrintResult r = printer.print_pdf(pdf, "pgw52");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("no-existe/salida"), std::string::npos) << r.message;
  EXPECT_TRUE(fs::exists(pdf));
}

}  // namespace
}  // namespace pgw52
