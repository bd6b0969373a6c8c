/*
 * Drives the end of a run without the report engine: small page files stand in for the report, and
 * FINALIZAR_SALIDA turns them into numbered copies, a page list, a print or an empty run file, as
 * the destination asks. finish() joins the fixture's queue, printer and run file with a preview
 * whose answer is preset, and records notices, messages and the order of the report calls. The
 * page queue is shared: the report fills it and the finishing leaves it empty. Two tests need a
 * CUPS server and go through its macro first.
 */
#include "run/output_finishing.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/cups_printer.hpp"
#include "support/cups_server.hpp"
#include "support/files.hpp"

namespace pgw52 {
namespace {
namespace fs = std::filesystem;
using test::CupsServer;

// Page files as the report engine leaves them: all pages but the last are
// in the queue already; end_page() writes the last one.
struct PageFiles : ReportPages {
  // The queue is held by reference, so the caller's list receives the pages and must outlive this
  // object.
  PageFiles(fs::path folder, std::vector<std::string> contents, std::vector<std::string>& queue)
      : folder(std::move(folder)), contents(std::move(contents)), queue(queue) {
    // The member is named through this because the parameter of the same name has been moved from.
    // Writing i + 1 < size() also copes with no pages, where size() - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < this->contents.size(); ++i) write_page(i);
  }
  void write_page(std::size_t i) {
    const fs::path p = folder / ("pagina" + std::to_string(i + 1) + ".wmf");
    test::write_file(p, contents[i]);
    queue.push_back(p.string() + std::string(10, ' '));  // STRING(256): blank-padded
  }
  void end_page() override {
    events += "end_page ";
    if (!contents.empty()) write_page(contents.size() - 1);
  }
  // The PDF gets as many pages as the queue holds, so it is right only after end_page() and before
  // the queue is emptied: {"uno", "dos"} gives two pages.
  std::string pages_pdf() override {
    events += "pdf ";
    const std::string pdf = (folder / "paginas.pdf").string();
    test::write_test_pdf(pdf, static_cast<int>(queue.size()));
    return pdf;
  }
  void close() override { events += "close "; }

  fs::path folder;
  std::vector<std::string> contents;
  std::vector<std::string>& queue;
  std::string events;
};

struct FinishingTest : ::testing::Test {
  // The process id keeps test programs running at once apart, and the first removal clears what an
  // earlier process with the same id left. Outputs go to "salida", away from the page files in the
  // folder above.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pgw52-finishing-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "salida");
    tmpfile = (dir / "salida" / "CHQ").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the finishing over page files with these contents.
  Byte finish(std::string_view destino, std::vector<std::string> contents, bool print = false) {
    PageFiles report(dir, std::move(contents), queue);
    PreviewIo quiet;
    PrintPreviewClass preview(quiet);
    // The preset answer takes the place of a person at the preview.
    preview.set_preset_answer(print);
    const std::string padded = tmpfile + "      ";  // KVT:TMPFILE is blank-padded
    const auto output = make_output(Destination::parse(destino));
    FinishingContext ctx{*output,
                         padded,
                         queue,
                         report,
                         preview,
                         printer,
                         asc4,
                         [this] { notices += 1; },
                         [this](std::string_view m) { told.emplace_back(m); }};
    const Byte decision = FINALIZAR_SALIDA(ctx);
    // The report ends with this call, so its events are kept in the fixture for the test to read.
    events = report.events;
    return decision;
  }
  // Takes the number of the copy, not of the page: the two part ways as soon as a page is skipped.
  std::string copy(int k) const { return nombre_copia(tmpfile, k); }
  std::string list() const { return test::read_file(tmpfile + ".wkv"); }
  // The list expected for copies 1 to n: the header, then one name per line, each line ended by CR
  // LF.
  std::string list_of(int n) const {
    std::string s = std::string(WKV_CABECERA) + "\r\n";
    for (int k = 1; k <= n; ++k) s += copy(k) + "\r\n";
    return s;
  }

  fs::path dir;
  std::string tmpfile;
  std::vector<std::string> queue;
  Printer printer;
  TextFile asc4;
  // Notices and messages add up over several finish() calls in one test; a loop has to reset what
  // it counts.
  int notices = 0;
  std::vector<std::string> told;
  std::string events;
};

// The run copies its pages in passes while it works; the finishing goes on
// from where the last pass stopped, and every page is told once.
TEST_F(FinishingTest, PassesDuringTheRunCopyEachPageOnceAndNumberOnAcrossThem) {
  PageFiles report(dir, {"uno", "", "tres", "cuatro"}, queue);  // pages 1-3 finished, 4 at the end
  PreviewIo quiet;
  PrintPreviewClass preview(quiet);
  std::vector<std::vector<std::size_t>> told_pages;
  const auto output = make_output(Destination::parse("MetaFile"));
  FinishingContext ctx{*output, tmpfile, queue, report, preview, printer, asc4, {}, {}};
  ctx.pages_output = [&](const std::vector<std::size_t>& pages) { told_pages.push_back(pages); };
  output->pages_finished(ctx);  // pages 1 to 3, the empty second one skipped
  // Pages are told by their own numbers, 1 and 3, while their copies are numbered 1 and 2.
  EXPECT_EQ(told_pages, (std::vector<std::vector<std::size_t>>{{1, 3}}));
  EXPECT_EQ(test::read_file(copy(2)), "tres");
  EXPECT_FALSE(fs::exists(tmpfile + ".wkv"));  // the list comes with the finishing
  output->pages_finished(ctx);                 // nothing new: nothing told again
  EXPECT_EQ(told_pages.size(), 1u);
  FINALIZAR_SALIDA(ctx);
  EXPECT_EQ(told_pages, (std::vector<std::vector<std::size_t>>{{1, 3}, {4}}));
  EXPECT_EQ(test::read_file(copy(3)), "cuatro");
  EXPECT_EQ(list(), list_of(3));
  // One entry per page, in page order: page 2 keeps an empty name, so page 3 is still found at
  // index 2, with copy 002.
  EXPECT_EQ(ctx.result.copies, (std::vector<std::string>{copy(1), "", copy(2), copy(3)}));
}

TEST_F(FinishingTest, PageFilesDestinationsCopyEveryPageAndListThem) {
  struct Case {
    const char* destino;
    int notices;
  };
  for (const Case c : {Case{"Email", 1}, Case{"METAFILE", 0}, Case{"metafile ", 0}, Case{"eMail", 1}}) {
    notices = 0;
    EXPECT_EQ(finish(c.destino, {"uno", "dos", "tres"}), 0);
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(test::read_file(copy(k)), test::read_file(dir / ("pagina" + std::to_string(k) + ".wmf")));
    EXPECT_EQ(list(), list_of(3)) << c.destino;
    EXPECT_EQ(notices, c.notices) << c.destino;
    // The last page must be closed before the PDF is made, and the report is closed last. The PDF
    // is made even though nothing is printed.
    EXPECT_EQ(events, "end_page pdf close ");
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(told.empty());
    // Without this, the copies of one destination could satisfy the checks of the next.
    fs::remove(copy(1)), fs::remove(copy(2)), fs::remove(copy(3)), fs::remove(tmpfile + ".wkv");
  }
  // list_of() uses the same constant as the code under test, so the header's text is pinned here
  // once: 71 characters and CR LF make 73.
  EXPECT_EQ(list_of(1).substr(0, 73), "#REPORT,AT(271,479,7927,10063),PAPER(PAPER:USER,8500,11000)#DETAIL,AT()\r\n");
}

TEST_F(FinishingTest, EmptyPageIsSkippedAndTheNumbersCloseUp) {
  // If copies took the page's number, "tres" would land on this file; it goes to copy 002 instead.
  test::write_file(copy(3), "earlier run");
  test::write_file(copy(4), "earlier run");
  finish("MetaFile", {"uno", "", "tres"});
  EXPECT_EQ(test::read_file(copy(1)), "uno");
  EXPECT_EQ(test::read_file(copy(2)), "tres");
  EXPECT_EQ(list(), list_of(2));
  EXPECT_EQ(test::read_file(copy(3)), "earlier run");  // not this run's: kept, not listed
  EXPECT_TRUE(told.empty());
}

TEST_F(FinishingTest, PageListThatNoCopyBacksIsRemoved) {
  test::write_file(tmpfile + ".wkv", "lista de otra corrida\r\n");
  finish("Email", {"", ""});
  EXPECT_FALSE(fs::exists(tmpfile + ".wkv"));
  EXPECT_FALSE(fs::exists(copy(1)));
  // The notice step runs once for Email even when no page gave a copy.
  EXPECT_EQ(notices, 1);
}

TEST_F(FinishingTest, FailedCopyIsNeitherCountedNorListedAndTheUserIsTold) {
  // A folder holds the name of copy 002. Page 2 fails and does not use up the number, so page 3
  // tries 002 again and fails too: two messages, and a list with copy 001 alone.
  fs::create_directory(copy(2));  // copy 002 cannot be put in place
  finish("Email", {"uno", "dos", "tres"});
  EXPECT_EQ(test::read_file(copy(1)), "uno");
  EXPECT_EQ(list(), list_of(1));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0].find("No se pudo copiar la pagina " + (dir / "pagina2.wmf").string()), std::string::npos)
      << told[0];
  EXPECT_NE(told[1].find((dir / "pagina3.wmf").string()), std::string::npos) << told[1];
}

// The number is padded to three digits and grows beyond them, so 1000 is not cut. Trailing blanks
// of the base are dropped before the number or extension is added.
TEST_F(FinishingTest, CopyNamesTakeMoreDigitsAbove999) {
  EXPECT_EQ(nombre_copia("/x/CHQ   ", 1), "/x/CHQ001.wmf");
  EXPECT_EQ(nombre_copia("/x/CHQ", 999), "/x/CHQ999.wmf");
  EXPECT_EQ(nombre_copia("/x/CHQ", 1000), "/x/CHQ1000.wmf");
  EXPECT_EQ(nombre_lista("/x/CHQ  "), "/x/CHQ.wkv");
}

TEST_F(FinishingTest, ArchivoLeavesAnEmptyKvtAndNoCopies) {
  test::write_file(tmpfile + ".kvt", "de otra corrida");
  // The run file is opened at the start of the run and stays open in asc4 until the finishing
  // closes it.
  ASSERT_EQ(make_output(Destination::parse("Archivo"))->open_run_file(asc4, tmpfile + "  "), RunFile::Opened);
  EXPECT_TRUE(asc4.is_open());
  TextFile writer;
  writer.set_name(tmpfile + ".kvt");
  EXPECT_FALSE(writer.open(Access::ReadWrite, Share::DenyWrite));  // others may only read it
  finish("ARCHIVO", {"uno", "dos"});
  EXPECT_FALSE(asc4.is_open());
  EXPECT_EQ(fs::file_size(tmpfile + ".kvt"), 0u);
  EXPECT_FALSE(fs::exists(copy(1)));
  EXPECT_FALSE(fs::exists(tmpfile + ".wkv"));
  EXPECT_EQ(notices, 0);
}

TEST_F(FinishingTest, DiscoPrintsThroughItsPrinterIntoTheFileAndStaysSwitched) {
  printer.select("ANTERIOR");
  // prepare_printer() hands back the name of the printer it replaced, and the blanks after the new
  // name and the file name are dropped.
  const auto saved =
      make_output(Destination::parse("Disco"))->prepare_printer(printer, "GENERICA   ", tmpfile + "  ", 1);
  EXPECT_EQ(saved, "ANTERIOR");
  EXPECT_EQ(finish("Disco", {"uno", "dos"}, true), 1);
  EXPECT_EQ(test::read_file(tmpfile), test::read_file(dir / "paginas.pdf"));
  // The message after << is evaluated only when the check fails, so told[0] is not read while the
  // list is empty.
  EXPECT_TRUE(told.empty()) << told[0];
  EXPECT_EQ(printer.selected(), "GENERICA");
  EXPECT_TRUE(printer.print_to_file());
  EXPECT_FALSE(fs::exists(copy(1)));
}

TEST_F(FinishingTest, OnlyDiscoInItsExactCaseSwitchesThePrinter) {
  for (const char* d : {"disco", "DISCO", "Archivo", "Email", "MetaFile", "Impresora", "Otro"}) {
    Printer p;
    p.select("ANTERIOR");
    const auto output = make_output(Destination::parse(d));
    EXPECT_EQ(output->prepare_printer(p, "GENERICA", tmpfile, 4), std::nullopt) << d;
    EXPECT_EQ(output->open_run_file(asc4, tmpfile), d == std::string_view("Archivo") ? RunFile::Opened : RunFile::None)
        << d;
    // The Archivo case has just opened the run file; closing it gives the next destination an
    // unopened one.
    asc4.close();
    EXPECT_EQ(p.selected(), "ANTERIOR") << d;
    EXPECT_FALSE(p.print_to_file()) << d;
    // The number of copies is set for these destinations too, although the printer is not switched
    // and no former name comes back.
    EXPECT_EQ(p.copies(), 4) << d;
  }
}

TEST_F(FinishingTest, AnsweringNoPrintsNothing) {
  printer.set_print_to_file(true);
  printer.set_print_file(tmpfile);
  EXPECT_EQ(finish("Disco", {"uno"}, false), 0);
  EXPECT_FALSE(fs::exists(tmpfile));
}

TEST_F(FinishingTest, PrintGoesToTheQueueWithTheRunsCopies) {
  CupsServer& cups = CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  cups.point_here();
  // The last job before the print: a higher number afterwards shows that this run queued one.
  const int before = cups.last_job_id();
  // "Otro" switches no printer, so this call only brings the two copies; the queue is selected by
  // hand after it.
  make_output(Destination::parse("Otro"))->prepare_printer(printer, "", tmpfile, 2);
  printer.select(CupsServer::queue);
  EXPECT_EQ(finish("Otro", {"uno", "dos"}, true), 1);
  EXPECT_TRUE(told.empty()) << told[0];
  const int job = cups.last_job_id();
  ASSERT_GT(job, before);
  const std::string out = cups.wait_for_output(job, "PGW52");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(test::read_file(out).substr(0, 5), "%PDF-");
  EXPECT_EQ(cups_job(job).copies, 2);
  fs::remove(out);
}

TEST_F(FinishingTest, PrinterThatIsNotThereIsOneMessageAndNothingIsLost) {
  CupsServer& cups = CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  cups.point_here();
  printer.select("NOEXISTE");
  // The decision is the preview's answer, not the success of the print: it stays 1 although the
  // printer does not exist, and copies, list and notice are still made.
  EXPECT_EQ(finish("Email", {"uno", "dos"}, true), 1);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "No se pudo imprimir: La impresora \"NOEXISTE\" no existe");
  EXPECT_EQ(list(), list_of(2));
  EXPECT_EQ(test::read_file(copy(2)), "dos");
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(events, "end_page pdf close ");
  EXPECT_TRUE(queue.empty());
}

TEST_F(FinishingTest, ServerThatDoesNotAnswerIsOneMessageAndTheFinishingCompletes) {
  const char* former = std::getenv("CUPS_SERVER");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string keep = former ? former : "";
  setenv("CUPS_SERVER", (dir / "nadie.sock").c_str(), 1);
  printer.select("CUALQUIERA");
  const Byte decision = finish("MetaFile", {"uno"}, true);
  // The environment belongs to the whole process, so it is put back before the checks: a failing
  // ASSERT would leave the test and skip it.
  if (former)
    setenv("CUPS_SERVER", keep.c_str(), 1);
  else
    unsetenv("CUPS_SERVER");
  EXPECT_EQ(decision, 1);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("no responde"), std::string::npos) << told[0];
  EXPECT_EQ(list(), list_of(1));
  EXPECT_EQ(events, "end_page pdf close ");
}

}  // namespace
}  // namespace pgw52
