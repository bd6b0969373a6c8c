/*
 * Tests printing a PDF through CUPS or into a file. Tests against a real queue use the shared
 * CupsServer and first point CUPS_SERVER at it; the failure tests swap that variable through
 * ServerElsewhere, which puts it back. A Printer is set up with name, copies or target file, and
 * print_pdf then returns ok with a job, or one message for the user. Every test starts with a
 * fresh two-page PDF in a folder of its own.
 */
#include "platform/printer.hpp"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/cups_printer.hpp"
#include "support/cups_server.hpp"
#include "support/files.hpp"

namespace pgw52 {
namespace {
namespace fs = std::filesystem;
using test::CupsServer;

// Counts page objects by their type entry. The final [^s] leaves out /Type /Pages, the node of the
// page tree, which would add one too many. It sees only dictionaries stored as plain text.
int pdf_pages(const std::string& pdf) {
  const std::regex page(R"(/Type\s*/Page[^s])");
  return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// Points CUPS_SERVER somewhere else for one test and back afterwards.
struct ServerElsewhere {
  explicit ServerElsewhere(const std::string& where) {
    // The value is copied before setenv, which may invalidate the pointer from getenv.
    if (const char* s = std::getenv("CUPS_SERVER")) had = true, former = s;
    setenv("CUPS_SERVER", where.c_str(), 1);
  }
  ~ServerElsewhere() {
    if (had)
      setenv("CUPS_SERVER", former.c_str(), 1);
    else
      unsetenv("CUPS_SERVER");
  }
  // Tells a variable that was unset from one that was set but empty, so the destructor can restore
  // either.
  bool had = false;
  std::string former;
};

struct PrinterTest : ::testing::Test {
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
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

  // Printing goes on after print_pdf returns, so the output has to be waited for; job number and
  // title identify it.
  const std::string out = cups.wait_for_output(r.job_id, "pgw52-copias");
  ASSERT_FALSE(out.empty()) << "the queue wrote no PDF for job " << r.job_id;
  EXPECT_EQ(test::read_file(out).substr(0, 5), "%PDF-");
  // The copies are read from the job on the server, not counted in the output file.
  EXPECT_EQ(cups_job(r.job_id).copies, 3);
  fs::remove(out);
}

TEST_F(PrinterTest, CurrentPrinterIsTheChosenOneElseTheServerDefault) {
  CupsServer& cups = CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  cups.point_here();
  // Makes the test queue the server's default, which is what current_name falls back to while
  // nothing is selected.
  ASSERT_EQ(std::system(("/usr/sbin/lpadmin -h " + cups.socket() + " -d " + CupsServer::queue).c_str()), 0);
  Printer printer;
  EXPECT_EQ(printer.current_name(), CupsServer::queue);
  // A selected name loses its trailing blanks and is returned without a check that such a queue
  // exists: OTRA is not one.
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

TEST_F(PrinterTest, PrinterListNamesTheServersQueuesOrSaysWhyNot) {
  CupsServer& cups = CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  cups.point_here();
  const CupsPrinters listed = cups_printers();
  ASSERT_TRUE(listed.ok) << listed.message;
  EXPECT_EQ(listed.names, std::vector<std::string>{CupsServer::queue});

  // Nothing creates this socket, so connecting to it fails at once instead of waiting.
  const std::string nowhere = (dir / "no-hay-servidor.sock").string();
  ServerElsewhere absent(nowhere);
  const CupsPrinters none = cups_printers();
  EXPECT_FALSE(none.ok);
  EXPECT_TRUE(none.names.empty());
  EXPECT_EQ(none.message, "El servidor de impresoras " + nowhere + " no responde");
}

TEST_F(PrinterTest, ServerThatDoesNotAnswerIsOneClearMessage) {
  const std::string nowhere = (dir / "no-hay-servidor.sock").string();
  ServerElsewhere absent(nowhere);
  Printer printer;
  EXPECT_EQ(printer.current_name(), "");
  printer.select("CUALQUIERA");
  const PrintResult r = printer.print_pdf(pdf, "pgw52-sin-servidor");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "No se pudo imprimir: El servidor de impresoras " + nowhere + " no responde");
}

TEST_F(PrinterTest, ServerThatAcceptsButNeverAnswersIsGivenUp) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
  // The kernel completes the connection by itself, so the client connects and sends but gets no
  // answer. Only the time limit can end this, unlike with the missing socket.
  ASSERT_EQ(::listen(listener, 8), 0);  // connections wait in the backlog, never served
  // Binding with port 0 let the system choose a free port; this reads back which one.
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ServerElsewhere mute("127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
  set_cups_answer_wait(1.0);
  Printer printer;
  printer.select("CUALQUIERA");
  const auto start = std::chrono::steady_clock::now();
  const PrintResult r = printer.print_pdf(pdf, "pgw52-mudo");
  const auto waited = std::chrono::steady_clock::now() - start;
  // The wait is a global setting, so it is raised again before any check, or later tests would run
  // with 1 s.
  set_cups_answer_wait(15.0);
  ::close(listener);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("no responde"), std::string::npos) << r.message;
  // Stays below 15 s, so the call must have obeyed the shortened wait.
  EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST_F(PrinterTest, PrintIntoAFileHoldsEveryCopy) {
  struct Case {
    int copies;
    int pages;
  };
  // The source has two pages, so three copies make six: the file itself repeats the pages, as
  // there is no queue to do it.
  for (const Case c : {Case{1, 2}, Case{3, 6}}) {
    Printer printer;
    // No queue has this name, and printing to a file must work all the same.
    printer.select("CUALQUIERA");
    printer.set_print_to_file(true);
    const fs::path target = dir / ("salida" + std::to_string(c.copies));
    printer.set_print_file(target.string());
    printer.set_copies(c.copies);
    const PrintResult r = printer.print_pdf(pdf, "pgw52");
    ASSERT_TRUE(r.ok) << r.message;
    const std::string printed = test::read_file(target);
    EXPECT_EQ(printed.substr(0, 5), "%PDF-");
    EXPECT_EQ(pdf_pages(printed), c.pages) << c.copies << " copies";
    // A single copy must be the source byte for byte, not a rewritten PDF.
    if (c.copies == 1) {
      EXPECT_EQ(printed, test::read_file(pdf));
    }
  }
  // Names that begin with a dot are taken for temporary files here, so none may remain beside the
  // finished ones.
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
  // The failed call must leave the source PDF in place, so the pages can still be printed
  // elsewhere.
  EXPECT_TRUE(fs::exists(pdf));
}

}  // namespace
}  // namespace pgw52
