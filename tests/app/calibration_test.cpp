// Printer calibration through the command: the pages printed for a calibrated
// printer move, the others and the page copies do not, a calibration that
// would push a control off the paper is refused, and the calibration sheet's
// frames sit at the check region's boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/sample_company.hpp"
#include "document/check_report_layout.hpp"
#include "platform/report/band_placer.hpp"
#include "platform/report/page_calibration.hpp"
#include "support/cups_server.hpp"
#include "support/pdf_words.hpp"

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

// Two checks go on a page, so these five orders fill three pages and the last page holds a single
// check.
const std::vector<std::string> kFiveOrders = {"N:OP-0001", "N:OP-0002", "N:OP-0003", "N:OP-0004", "N:OP-0005"};

// Two calibrated printers; any other prints as designed.
const char* kConfig = R"([calibration."Cheques Banco"]
offset_x = 120
offset_y = -80

[calibration.Estirada]
scale_x = 1.02
scale_y = 0.98
)";

using Pages = std::vector<std::vector<test::PdfWord>>;

Pages words_of_every_page(const std::string& pdf) {
  Pages pages;
  for (int p = 1, n = test::pdf_page_count(pdf); p <= n; ++p) pages.push_back(test::pdf_words(pdf, p));
  return pages;
}

// Every word of `moved` lies where the calibration puts the words of `designed`.
void expect_moved(const Pages& designed, const Pages& moved, const PageCalibration& c, double tolerance) {
  ASSERT_EQ(moved.size(), designed.size());
  for (std::size_t p = 0; p < designed.size(); ++p) {
    // A page without words would have nothing to measure and could pass for a perfect match.
    ASSERT_FALSE(designed[p].empty());
    EXPECT_LT(test::worst_miss(designed[p], moved[p], c), tolerance) << "thousandths of an inch, page " << p + 1;
  }
}

TEST(Pgw52Calibration, ThePrintFileOfACalibratedPrinterMovesEveryTextAndNoOtherPrinterMoves) {
  if (!test::have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  SampleCompany company;
  write_text(company.folder() / "pgw52.toml", kConfig);
  const std::string config = (company.folder() / "pgw52.toml").string();
  // Prints the five orders to a file and returns its words. With Disco the PDF is at the path of
  // --tmpfile itself, with no suffix added. The calibrated runs share one base name, so the words
  // are read before the next run writes there.
  auto print_file = [&](const std::string& genprint, bool with_config) {
    const std::string base = company.base(with_config ? "calibrado" : "disenado");
    std::vector<std::string> args{"--destination", "Disco", "--genprint", genprint,
                                  "--print",       "yes",   "--tmpfile",  base};
    if (with_config) args.insert(args.end(), {"--config", config});
    args.insert(args.end(), kFiveOrders.begin(), kFiveOrders.end());
    const Outcome o = company.run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    return words_of_every_page(base);
  };
  // The reference run uses the name of a calibrated printer but no configuration, so the first
  // case below differs from it by the calibration alone.
  const Pages designed = print_file("Cheques Banco", false);
  ASSERT_EQ(designed.size(), 3u);

  // Expected calibrations list offset_x, offset_y, scale_x and scale_y, as kConfig gives them. A
  // word designed at (1000, 1000) belongs at (1120, 920) for "Cheques Banco" and at (1020, 980)
  // for "Estirada".
  struct Case {
    const char* genprint;
    PageCalibration expected;
  } cases[] = {
      {"Cheques Banco", {120, -80, 1.0, 1.0}},
      {"CHEQUES BANCO", {120, -80, 1.0, 1.0}},  // printer names in any case
      {"Estirada", {0, 0, 1.02, 0.98}},         // from the paper's top left corner
      {"Otra", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.genprint);
    // An offset moves by exactly that much; a scale leaves the place to the
    // precision of the PDF's text matrices, a ten-thousandth of an inch.
    expect_moved(designed, print_file(c.genprint, true), c.expected, c.expected.scale_x == 1.0 ? 0.01 : 0.1);
  }
}

// The page copies and the notices' pages are read by other programs: a
// calibration of the current printer leaves every one byte for byte as it was.
TEST(Pgw52Calibration, PageCopiesAndNoticePagesStayAtTheDesignedPlaces) {
  for (const std::string destination : {"MetaFile", "Email"}) {
    SCOPED_TRACE(destination);
    // Both runs use one company, while each destination gets a new one, so files of MetaFile
    // cannot be counted among those of Email.
    SampleCompany company;
    write_text(company.folder() / "pgw52.toml", kConfig);
    // Each run has a folder of its own but the same base name in it, so that a page has the same
    // relative name on both sides and can be looked up by it.
    auto run_into = [&](const std::string& folder, bool with_config) {
      fs::create_directory(company.folder() / folder);
      std::vector<std::string> args{"--destination", destination, "--printer",
                                    "Cheques Banco", "--tmpfile", company.base(folder + "/cheques")};
      if (with_config) args.insert(args.end(), {"--config", (company.folder() / "pgw52.toml").string()});
      args.insert(args.end(), kFiveOrders.begin(), kFiveOrders.end());
      const Outcome o = company.run(args);
      EXPECT_EQ(o.status, 0) << o.err;
    };
    run_into("disenado", false);
    run_into("calibrado", true);
    std::size_t pages = 0;
    for (const std::string& name : files_below(company.folder() / "disenado")) {
      if (fs::path(name).extension() != ".wmf") continue;
      ++pages;
      EXPECT_EQ(file_text(company.folder() / "calibrado" / name), file_text(company.folder() / "disenado" / name))
          << name;
    }
    // A loop that found no page would pass without comparing one, so the count is checked too:
    // five checks make three copies, and Email must add at least one more page.
    EXPECT_GE(pages, destination == "Email" ? 4u : 3u);  // the notices' pages besides the copies
  }
}

// Serves for the refused calibrations and for the accepted ones; the latter leave at and said
// empty, as the loop over them does not read them.
struct RefusedCase {
  const char* name;
  std::string calibration;  // the lines of one printer's table
  std::vector<std::string> flags;
  const char* at;  // LINE:COLUMN of the refused key
  const char* said;
};

TEST(Pgw52Calibration, ACalibrationThatPushesAControlOffThePaperIsRefusedAndNothingIsWritten) {
  const std::string off = " sacaría un control del papel: ";
  const std::vector<RefusedCase> cases = {
      {"right", "offset_x = 700", {}, "1:1", "el campo LOC:N_CBTE terminaría en x "},
      {"left, by a caption of the voucher",
       "offset_x = -84",
       {},
       "1:1",
       "el rótulo \"Cuenta Bco. Prov. :\" empezaría en x -1, a la izquierda del papel"},
      {"up", "offset_y = -600", {}, "1:1", "el campo VLRNET empezaría en y -6, encima del papel"},
      {"down, by the second check of a page", "scale_y = 1.05", {}, "1:1", "debajo del papel, que tiene 14000 de alto"},
      {"down on the turned page",
       "offset_y = 1900",
       {"--landscape"},
       "1:1",
       "debajo del papel, que tiene 8500 de alto"},
      {"no scale", "scale_x = 0", {}, "2:11", ".scale_x debe ser un número mayor que 0"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    SampleCompany company;
    write_text(company.folder() / "pgw52.toml", "[calibration.\"Cheques Banco\"]\n" + c.calibration + "\n");
    // Listed after the configuration is written, so that the comparison at the end shows files
    // made by the run alone.
    const std::vector<std::string> before = files_below(company.folder());
    // The run prints to "Otra", yet the table at fault is that of "Cheques Banco": a calibration
    // is checked even when its printer is not the one in use.
    std::vector<std::string> args{"--config",      (company.folder() / "pgw52.toml").string(),
                                  "--destination", "Disco",
                                  "--genprint",    "Otra",
                                  "--print",       "yes",
                                  "--tmpfile",     company.base(),
                                  "N:OP-0001"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const Outcome o = company.run(args);
    EXPECT_EQ(o.status, 2);
    ASSERT_EQ(lines_of(o.err).size(), 1u) << o.err;
    EXPECT_NE(
        o.err.find("pgw52.toml:" + std::string(c.at) + ": la clave de configuración calibration.\"Cheques Banco\""),
        std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    if (std::string(c.at) == "1:1") {
      EXPECT_NE(o.err.find(off), std::string::npos) << o.err;
    }
    EXPECT_EQ(files_below(company.folder()), before) << "something was written";
  }
  // Calibrations just inside the paper are taken; the turned page is wider.
  const std::vector<RefusedCase> taken = {
      {"the leftmost caption at the paper's edge", "offset_x = -83", {}, "", ""},
      {"right on the turned page", "offset_x = 700", {"--landscape"}, "", ""},
  };
  // Here the printer is the calibrated one, so the shift is really applied. An offset of -83
  // brings the caption designed at x 83 to exactly 0, which still counts as on the paper; 700,
  // refused on the upright page, fits the turned one.
  for (const RefusedCase& c : taken) {
    SCOPED_TRACE(c.name);
    SampleCompany company;
    write_text(company.folder() / "pgw52.toml", "[calibration.\"Cheques Banco\"]\n" + c.calibration + "\n");
    std::vector<std::string> args{"--config",      (company.folder() / "pgw52.toml").string(),
                                  "--destination", "Disco",
                                  "--genprint",    "Cheques Banco",
                                  "--print",       "yes",
                                  "--tmpfile",     company.base(),
                                  "N:OP-0001"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const Outcome o = company.run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::exists(company.base()));
  }
}

// A grey image of a PDF page, as poppler rasterises it.
struct Raster {
  int width = 0, height = 0;
  double dpi = 0;
  std::string pixels;             // one byte a pixel, 0 black .. 255 white
  int at(Long x, Long y) const {  // (x, y) in thousandths of an inch
    // At 200 dots an inch a pixel covers 5 thousandths, so x 1000 is column 200. Places off the
    // image read as white, so callers need not clip near the paper's edge.
    const int px = int(std::lround(double(x) * dpi / 1000)), py = int(std::lround(double(y) * dpi / 1000));
    if (px < 0 || py < 0 || px >= width || py >= height) return 255;
    // Where char is signed, a white pixel would read as -1 without the cast and count as the
    // darkest.
    return static_cast<unsigned char>(pixels[std::size_t(py) * std::size_t(width) + std::size_t(px)]);
  }
  // The darkest pixel within a pixel of (x, y).
  int darkest_near(Long x, Long y) const {
    // The step is one pixel in thousandths of an inch, rounded up: 5 at 200 dots an inch, giving
    // nine samples at -5, 0 and 5 each way. It needs a positive dpi, which rasterise sets.
    const Long px = Long(std::ceil(1000 / dpi));
    int d = 255;
    for (Long dx = -px; dx <= px; dx += px)
      for (Long dy = -px; dy <= px; dy += px) d = std::min(d, at(x + dx, y + dy));
    return d;
  }
};

// pdftoppm adds ".pgm" to the stem itself. It is given the resolution as a whole number, so dpi
// must be whole for Raster::at to find the right pixel.
Raster rasterise(const std::string& pdf, const std::string& stem, double dpi) {
  const Outcome o = run_program("pdftoppm", {"-gray", "-r", std::to_string(int(dpi)), "-singlefile", pdf, stem});
  if (o.status != 0) throw std::runtime_error("pdftoppm failed: " + o.err);
  std::ifstream in(stem + ".pgm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  Raster r;
  r.dpi = dpi;
  in >> magic >> r.width >> r.height >> maxval;
  // A single whitespace byte separates the heading from the pixels; left unread, it would shift
  // the whole image by one.
  in.get();
  if (magic != "P5" || maxval != 255) throw std::runtime_error("not a grey image: " + stem);
  r.pixels.resize(std::size_t(r.width) * std::size_t(r.height));
  in.read(r.pixels.data(), std::streamsize(r.pixels.size()));
  return r;
}

// A frame line at each quarter of every edge of the box, and white paper a
// fiftieth of an inch outside it.
void expect_frame(const Raster& r, const ControlBox& b) {
  // At 200 dots an inch this is four pixels; darkest_near reaches one back towards the box, so the
  // paper must be white three pixels from the edge.
  constexpr Long kOutside = 20;
  // An edge from 1000 to 3000 is sampled at 1500, 2000 and 2500, away from the corners, where the
  // adjoining edge could pass for the one tested.
  for (const double f : {0.25, 0.5, 0.75}) {
    const Long x = b.left + Long(f * double(b.right - b.left)), y = b.top + Long(f * double(b.bottom - b.top));
    EXPECT_LT(r.darkest_near(x, b.top), 128) << "top edge at x " << x;
    EXPECT_LT(r.darkest_near(x, b.bottom), 128) << "bottom edge at x " << x;
    EXPECT_LT(r.darkest_near(b.left, y), 128) << "left edge at y " << y;
    EXPECT_LT(r.darkest_near(b.right, y), 128) << "right edge at y " << y;
    EXPECT_GT(r.darkest_near(x, b.top - kOutside), 200) << "above the top edge at x " << x;
    EXPECT_GT(r.darkest_near(x, b.bottom + kOutside), 200) << "below the bottom edge at x " << x;
    EXPECT_GT(r.darkest_near(b.left - kOutside, y), 200) << "left of the left edge at y " << y;
    EXPECT_GT(r.darkest_near(b.right + kOutside, y), 200) << "right of the right edge at y " << y;
  }
}

TEST(Pgw52Calibration, TheSheetsFramesSitAtTheCheckRegionsBoxesMovedAsItIsPrinted) {
  if (!test::have_pdftotext()) GTEST_SKIP() << "poppler's tools are not installed";
  SampleCompany company;
  write_text(company.folder() / "pgw52.toml", "[calibration.\"Caja 2\"]\noffset_x = 50\noffset_y = 30\n");
  const std::string config = (company.folder() / "pgw52.toml").string();
  // Trial offsets replace the configured ones and are not added to them: "Caja 2" with 120, -80 is
  // expected at just that, not at 170, -50.
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    Long dx, dy;
    const char* written;  // the offsets the sheet says it was printed with
  } cases[] = {
      {"a printer without calibration", {"--printer", "Caja 1"}, 0, 0, "con la calibración configurada"},
      {"the configured calibration", {"--printer", "Caja 2"}, 50, 30, "desplazamiento x +50, y +30"},
      {"trial offsets",
       {"--printer", "Caja 2", "--offset-x", "120", "--offset-y", "-80"},
       120,
       -80,
       "desplazamiento de prueba x +120, y -80"},
  };
  const ReportLayout& layout = check_report_layout();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sheet = company.base("hoja.pdf");
    std::vector<std::string> args{"calibrate", "--config", config, "--tmpfile", sheet};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const Outcome o = run_pgw52(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("escrita en " + sheet), std::string::npos) << o.out;

    const Raster r = rasterise(sheet, company.base("hoja"), 200);
    // The check region's controls come first in the layout, so counting up to kCheckRegionControls
    // picks them.
    for (std::size_t i = 0; i < kCheckRegionControls; ++i) {
      SCOPED_TRACE(layout.controls[i].field);
      ControlBox b = designed_box(layout, layout.controls[i], FontLibrary::shared());
      b.left += c.dx, b.right += c.dx, b.top += c.dy, b.bottom += c.dy;
      expect_frame(r, b);
    }
    // pdf_words returns single words, so they are joined by spaces for a phrase to be found across
    // them.
    std::string text;
    for (const test::PdfWord& w : test::pdf_words(sheet)) text += w.text + " ";
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
  }
}

TEST(Pgw52Calibration, TrialOffsetsOffThePaperAndAPrinterThatCannotPrintAreRefused) {
  SampleCompany company;
  // LINMNT2 is designed at x 604, and 604 - 700 is the -96 of the message. The offset comes from a
  // flag, so no file, line or column is given.
  const Outcome off =
      run_pgw52({"calibrate", "--printer", "Caja", "--offset-x", "-700", "--tmpfile", company.base("hoja.pdf")});
  EXPECT_EQ(off.status, 2);
  EXPECT_EQ(off.err, "pgw52: --offset-x -700 sacaría un control del papel: el campo LINMNT2 empezaría en x -96, "
                     "a la izquierda del papel\n");
  // No print server answers the test's CUPS_SERVER: the sheet cannot be printed.
  const Outcome unprinted = run_pgw52({"calibrate", "--printer", "Caja"});
  EXPECT_EQ(unprinted.status, 3);
  EXPECT_NE(unprinted.err.find("No se pudo imprimir"), std::string::npos) << unprinted.err;
  EXPECT_EQ(files_below(company.folder()), (std::vector<std::string>{"empresa.db"}));
}

TEST(Pgw52Calibration, TheSheetGoesToThePrinterAsOneJob) {
  test::CupsServer& cups = test::CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  // A job takes the next number, so before + 1 shows that exactly one was sent, provided nothing
  // else uses the shared server meanwhile.
  const int before = cups.last_job_id();
  const Outcome o = run_pgw52({"calibrate", "--printer", test::CupsServer::queue},
                              {{"CUPS_SERVER", cups.socket()}, {"CUPS_USER", "pgw52-prueba"}});
  ASSERT_EQ(o.status, 0) << o.err;
  const int job = cups.last_job_id();
  EXPECT_EQ(job, before + 1);
  EXPECT_NE(o.out.find("enviada, trabajo " + std::to_string(job)), std::string::npos) << o.out;
}

}  // namespace
}  // namespace pgw52::e2e
