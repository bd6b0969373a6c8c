/*
 * Runs PGW52 inside the test process on the sample company and checks what the run leaves behind:
 * its response, the messages shown to the user, which files it opened and closed, and the state of
 * the printer. The fixture fills the data module as a caller would, select() queues orders in it
 * and run() hands it over with a recording user and a printer. Response 2 marks a run that ended
 * before the order cycle and 1 a run that went through it, even when orders left lines in the
 * error log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "data/cp1252.hpp"
#include "orders/company_fixture.hpp"
#include "run/pgw52.hpp"
#include "run/recording_user.hpp"
#include "support/pdf_words.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

class RunTest : public CompanyTest {
 protected:
  void SetUp() override {
    CompanyTest::SetUp();
    dm = db_.module();
    dm->KVT.USUARIO = "tesorero";
    dm->KVT.APLICACION = "TESORERIA";
    dm->GLO.CIAUSR = "EMP01";
    dm->KVT.TMPFILE = (out.path() / "cheques").string();
    pages = out.file("pages");
    std::filesystem::create_directory(pages);
  }
  // Splits each text at its first colon: "N:OP-0001" becomes TIPO "N" and CNS "OP-0001". Records
  // are appended, so a test that runs twice on one module must clear QGCIG first.
  void select(std::initializer_list<const char*> orders) {
    for (const char* o : orders) {
      QGCIG_Record q;
      const std::string s(o);
      q.TIPO = s.substr(0, s.find(':'));
      q.CNS = s.substr(s.find(':') + 1);
      dm->GLO.QGCIG.push_back(q);
    }
  }
  // No destination means the device still has to be chosen. The false keeps the preview from
  // printing; the calibration test builds its own platform with true.
  void run(std::optional<std::string> destination) {
    RunPlatform platform{user, printer, nullptr, std::move(destination), false, pages};
    PGW52(*dm, platform);
  }
  // Every relation manager the run opened is closed again.
  void expect_files_closed() {
    for (const FileInfo& fi : all_files()) EXPECT_EQ(dm->open_count(fi.id), 0) << fi.table;
  }
  TempDir out;
  std::string pages;
  std::unique_ptr<DataModule> dm;
  RecordingUser user;
  Printer printer;
};

TEST_F(RunTest, ARefusedUserEndsTheRunWithoutOpeningAnything) {
  dm->KVT.USUARIO = "intruso";
  select({"N:OP-0001"});
  run("MetaFile");
  EXPECT_EQ(dm->GLO.GlobalResponse, 2);
  ASSERT_EQ(user.messages.size(), 1u);  // the access check's own, none of the run's
  EXPECT_EQ(user.messages[0].rfind("Acceso Denegado: ", 0), 0u);
  // The refusal comes before the files are opened: MCH was never made ready, unlike GCSS in the
  // empty selection below.
  EXPECT_FALSE(dm->ready(File::MCH));
  expect_files_closed();
  EXPECT_TRUE(std::filesystem::is_empty(out.path() / "pages"));
}

TEST_F(RunTest, AnEmptySelectionShowsItsMessageAndClosesWhatWasOpened) {
  run("MetaFile");
  EXPECT_EQ(dm->GLO.GlobalResponse, 2);
  EXPECT_EQ(user.messages, (std::vector<std::string>{"Revise: No existen Comprobantes para Generar [2]"}));
  // GCSS was opened before the selection was found empty, so the check that follows proves a real
  // closing.
  EXPECT_TRUE(dm->ready(File::GCSS));
  expect_files_closed();
  EXPECT_EQ(dm->KVT.PROCESO.str(), "PGW52");
}

TEST_F(RunTest, ACancelledDeviceChoiceEndsTheRunWithOnlyTheChoicesMessage) {
  select({"N:OP-0001"});
  run(std::nullopt);  // nobody to ask: the choice counts as cancelled
  EXPECT_EQ(dm->GLO.GlobalResponse, 2);
  // The expected text is converted because the run's messages are in code page 1252, where the
  // accented letter is one byte.
  EXPECT_EQ(user.messages, (std::vector<std::string>{to_cp1252(
                               "Elección del dispositivo cancelada: no hay terminal; indique --destination [1]")}));
  // PROCESO is still blank here, while an empty selection leaves "PGW52" in it: the cancelled
  // choice stops the run earlier.
  EXPECT_TRUE(dm->KVT.PROCESO.blank());
  expect_files_closed();
}

TEST_F(RunTest, ARunThatReachesTheOrderCycleCompletesWhateverItsOrders) {
  select({"N:NOPE", "G:NADA"});
  run("MetaFile");
  EXPECT_EQ(dm->GLO.GlobalResponse, 1);
  EXPECT_EQ(dm->KVT.DESTINO.str(), "MetaFile");
  EXPECT_NE(dm->GLO.FECHA, 0);
  expect_files_closed();
  EXPECT_EQ(dm->error_log_lines(), 2);
}

TEST_F(RunTest, ThePostingModeComesFromTheFirstCharacterOfString99) {
  struct Case {
    const char* string99;
    // Only the first character counts: "0   " posts despite its blanks, and " 0" does not because
    // a blank comes first.
    bool posts;
  } cases[] = {{"0   ", true}, {"", false}, {"1", false}, {" 0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.string99);
    // Each case gets its own database. On a shared one, the MCH rows of the posting case would
    // still be counted in the cases that must not post.
    TestDatabase fresh;
    auto conn = fresh.connect();
    std::string error;
    ASSERT_TRUE(load_demo_company(*conn, error)) << error;
    dm = fresh.module();
    dm->KVT.USUARIO = "tesorero";
    dm->KVT.APLICACION = "TESORERIA";
    dm->KVT.TMPFILE = (out.path() / "cheques").string();
    dm->GLO.STRING99 = c.string99;
    select({"N:OP-0002"});
    run("MetaFile");
    EXPECT_EQ(dm->GLO.GlobalResponse, 1);
    auto st = conn->prepare("SELECT count(*) FROM MCH");
    ASSERT_EQ(st->step(), Step::Row);
    EXPECT_EQ(st->column_int(0) > 0, c.posts);
  }
}

TEST_F(RunTest, OnlyDiscoInItsExactCaseSwitchesThePrinter) {
  dm->KVT.GENPRINT = "GENERICA";
  select({"N:OP-0002"});
  run("disco");
  EXPECT_NE(printer.selected(), "GENERICA");
  EXPECT_FALSE(printer.print_to_file());

  dm->GLO.QGCIG.clear();
  select({"N:OP-0002"});
  // A known current printer lets the test see that the run saves its name in SAVPRINTER before
  // switching.
  printer.select("ANTERIOR");
  run("Disco");
  EXPECT_EQ(printer.selected(), "GENERICA");
  EXPECT_TRUE(printer.print_to_file());
  EXPECT_EQ(printer.print_file(), (out.path() / "cheques").string());
  EXPECT_EQ(dm->KVT.SAVPRINTER.str(), "ANTERIOR");
}

// Whatever the destination, the preview's "print" sends the pages to the
// current printer as its calibration says.
TEST_F(RunTest, PagesPrintedOnRequestFollowTheCurrentPrintersCalibration) {
  if (!have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  const PageCalibration caja{120, -80, 1.0, 1.0};
  // Prints one order through a printer of its own into a PDF file and returns the words with their
  // positions, so two runs can be compared.
  auto print_on = [&](const std::string& current, const std::string& into) {
    dm->GLO.QGCIG.clear();
    select({"N:OP-0002"});
    Printer p;
    p.select(current);
    p.set_print_to_file(true);
    p.set_print_file(out.file(into));
    RunPlatform platform{user, p, nullptr, "MetaFile", true, pages};
    // Registered as "Caja" but selected below as "caja": the calibration is found whatever the
    // case of the name.
    platform.calibrations.add("Caja", caja);
    PGW52(*dm, platform);
    return pdf_words(out.file(into));
  };
  const std::vector<PdfWord> designed = print_on("Otra", "otra.pdf");
  // "Otra" has no calibration, so its words lie where the design puts them. Without any words the
  // comparison below would prove nothing.
  ASSERT_FALSE(designed.empty());
  EXPECT_LT(worst_miss(designed, print_on("caja", "caja.pdf"), caja), 0.01);
}

}  // namespace
