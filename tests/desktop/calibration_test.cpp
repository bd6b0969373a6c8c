// The calibration dialog, reached from the selection window and driven like a
// clerk: trial offsets move the sheet and the check on the previews, a trial
// that pushes a control off the paper is refused, the sheet goes to the queue.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "calibration_dialog.hpp"
#include "desktop_fixture.hpp"
#include "sheet_printing.hpp"
#include "support/cups_server.hpp"
#include "support/files.hpp"

using namespace pgw52;
using namespace pgw52::desktop;
using namespace pgw52::desktop::test;
namespace fs = std::filesystem;

namespace {

// The sample company with the test queue calibrated in its configuration file.
void calibrate_queue(DesktopCompany& c, long x, long y) {
  // Call this before open(), which reads the file; the temporary stream is closed at the end of
  // the statement, so the lines are on disk by then. The printer key comes before the table
  // header, since a key after it would belong to that table.
  std::ofstream(c.config, std::ios::app) << "printer = \"" << pgw52::test::CupsServer::queue << "\"\n"
                                         << "[calibration.\"" << pgw52::test::CupsServer::queue << "\"]\n"
                                         << "offset_x = " << x << "\noffset_y = " << y << "\n";
}

// The left and top edges of what is drawn on the white paper.
QPoint ink_corner(const QImage& image) {
  // The two edges are found separately and may come from different pixels: ink at (40, 90) and
  // (60, 30) gives (40, 30). A page without ink gives its own width and height, so two blank pages
  // would seem not to have moved.
  int left = image.width(), top = image.height();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 250) {
        left = std::min(left, x);
        top = std::min(top, y);
      }
  return {left, top};
}

void type_into(QWidget* dialog, const char* box, const QString& value) {
  // The common base class serves both the whole-number offset boxes and the decimal scale boxes.
  auto* w = child<QAbstractSpinBox>(dialog, box);
  w->setFocus();
  // With the old value selected, the first key replaces it instead of adding to it.
  w->selectAll();
  QTest::keyClicks(w, value);
}

}  // namespace

// Qt Test runs each private slot as a test, apart from initTestCase, which runs once, init, which
// runs before each test, and the slot ending in _data, which supplies rows to its namesake.
class DesktopCalibration : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // This must come first: it points CUPS_SERVER at a socket where nothing listens, and the macro
    // then points printing at the test server.
    prepare_test_process();
    PGW52_DESKTOP_NEED_CUPS();
  }
  void init() { forget_settings(); }

  void typedOffsetsMoveTheSheetAndTheCheckOnThePreviews() {
    DesktopCompany c;
    calibrate_queue(c, 120, -80);
    SelectionWindow w(c.open());
    w.show();

    // The script fills these while the dialog is open, and they are checked after it has closed. A
    // failed QCOMPARE inside a lambda leaves only the lambda, not the test.
    int shown_x = 0, shown_y = 0;
    QImage sheet_before, check_before, sheet_after, check_after;
    QString lines;
    WindowScript script;
    script.then("calibracion", [&](QWidget* d) {
      auto* dialog = static_cast<CalibrationDialog*>(d);
      QCOMPARE(child<QComboBox>(d, "impresora")->currentText(), QString(pgw52::test::CupsServer::queue));
      shown_x = child<QSpinBox>(d, "offset_x")->value();
      shown_y = child<QSpinBox>(d, "offset_y")->value();
      sheet_before = dialog->sheet_image();
      check_before = dialog->check_image();
      // 500 and 300 thousandths to the right and down of the configured place.
      type_into(d, "offset_x", "620");
      type_into(d, "offset_y", "220");
      sheet_after = dialog->sheet_image();
      check_after = dialog->check_image();
      lines = child<QPlainTextEdit>(d, "lineas")->toPlainText();
      screenshot(d, "calibracion");
      click(d, "cerrar");
    });
    // Key shortcuts reach only an active window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keySequence(&w, QKeySequence("Alt+L"));  // the button's mnemonic, which clicks it a moment later
    QTRY_VERIFY2_WITH_TIMEOUT(script.finished(), qPrintable(script.left()), 10000);

    QCOMPARE(shown_x, 120);  // the configured calibration of the chosen printer
    QCOMPARE(shown_y, -80);
    const double dpi = CalibrationDialog::kPreviewDpi;
    // Offsets are thousandths of an inch, so pixels are offset times dots per inch over 1000; at
    // 100 dots, 500 would be 50 pixels. Comparing corners before and after cancels out where the
    // drawing itself begins.
    const QPoint moved(int(500 * dpi / 1000), int(300 * dpi / 1000));
    QVERIFY(sheet_after != sheet_before);
    QVERIFY(check_after != check_before);
    QCOMPARE(ink_corner(sheet_after) - ink_corner(sheet_before), moved);
    QCOMPARE(ink_corner(check_after) - ink_corner(check_before), moved);
    // The lines hold the typed values, not the distance moved from the configured ones.
    QCOMPARE(lines,
             QString("[calibration.\"PGW52PDF\"]\noffset_x = 620\noffset_y = 220\nscale_x = 1.0\nscale_y = 1.0\n"));
  }

  void theRunsPreviewShowsThePagesWhereTheCalibratedPrinterPutsThem() {
    QImage shown[2];  // uncalibrated, calibrated
    // Each round has its own company, configuration and window, so the calibration is the only
    // difference between the two pictures.
    for (int calibrated = 0; calibrated < 2; ++calibrated) {
      DesktopCompany c;
      calibrate_queue(c, calibrated ? 250 : 0, calibrated ? 125 : 0);
      SelectionWindow w(c.open());
      w.show();
      click_check_box(w, "OP-0001");
      click(&w, "solo_imprimir");
      WindowScript script;
      script
          .then("dispositivo",
                [](QWidget* d) {
                  click(d, "Impresora");
                  auto* printers = child<QComboBox>(d, "impresora");
                  printers->setCurrentIndex(printers->findText(pgw52::test::CupsServer::queue));
                  click(d, "aceptar");
                })
          .then(
              "vista_previa",
              [&](QWidget* p) {
                // The ready condition below holds this step back until the preview is active, as
                // the shortcut needs.
                QTest::keySequence(p, QKeySequence("Ctrl+3"));  // 100 %: the screen's 96 dots per inch
                shown[calibrated] = child<QLabel>(p, "pagina")->pixmap().toImage();
                click(p, "cerrar");
              },
              [](QWidget* p) { return p->isActiveWindow(); })
          .then("resumen", [](QWidget* s) { click(s, "cerrar"); });
      // The script has to be complete before this click, because its steps run inside the windows
      // the click opens.
      click(&w, "generar");
      QVERIFY2(script.finished(), qPrintable(script.left()));
    }
    QCOMPARE(shown[1].size(), shown[0].size());
    // In whole pixels this is 24 to the right and 12 down.
    QCOMPARE(ink_corner(shown[1]) - ink_corner(shown[0]), QPoint(250 * 96 / 1000, 125 * 96 / 1000));
  }

  void aTrialOffThePaperIsRefusedAndCannotBePrinted_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("why");  // the control and the edge, as `pgw52 calibrate` names them
    // The offset is simply added: the control ends at 7171 uncalibrated, and 9000 more makes
    // 16171, past the width of 8500.
    QTest::newRow("right") << "offset_x"
                           << "9000"
                           << "el campo VLRNET terminaría en x 16171, a la derecha del papel, que tiene 8500 de ancho";
    // Likewise the control starts at 594, and 3000 less makes -2406.
    QTest::newRow("up") << "offset_y"
                        << "-3000"
                        << "el campo VLRNET empezaría en y -2406, encima del papel";
    // The scale is written in the current locale because the decimal box reads it that way, with a
    // comma where the locale uses one.
    QTest::newRow("stretched")
        << "scale_y" << QLocale().toString(1.5)
        << "el campo RPT:ANOPAG terminaría en y 15690, debajo del papel, que tiene 14000 de alto";
  }
  void aTrialOffThePaperIsRefusedAndCannotBePrinted() {
    QFETCH(QString, box);
    QFETCH(QString, value);
    QFETCH(QString, why);
    pgw52::test::CupsServer& cups = pgw52::test::CupsServer::shared();
    DesktopCompany c;
    calibrate_queue(c, 0, 0);
    // The company owns the session behind these settings, so it is declared first and outlives the
    // dialog.
    CalibrationDialog d(c.open().settings(), nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto* refusal = child<QLabel>(&d, "rechazo");
    auto* print = child<QPushButton>(&d, "imprimir");
    auto* copy = child<QPushButton>(&d, "copiar");
    // These checks show that the later refusal comes from the typed value and not from the
    // starting state.
    QVERIFY(print->isEnabled());
    QVERIFY(copy->isEnabled());
    QVERIFY(!refusal->isVisible());

    const int before = cups.last_job_id();
    type_into(&d, qPrintable(box), value);
    QVERIFY(refusal->isVisible());
    QCOMPARE(refusal->text(),
             "Con esta calibración un control del cheque queda fuera del papel: " + why + ". No se puede usar.");
    QVERIFY(!print->isEnabled());
    // The shortcut is a second way to print besides the disabled button, so the queue's last job
    // number must stay the same.
    QTest::keySequence(&d, QKeySequence::Print);
    QCOMPARE(cups.last_job_id(), before);
    // The refused values are not offered for the configuration file.
    QVERIFY(!copy->isEnabled());
    // A known text on the clipboard reveals whether the click copied anything.
    QApplication::clipboard()->setText("antes");
    click(&d, "copiar");
    QCOMPARE(QApplication::clipboard()->text(), QString("antes"));

    click(&d, "restablecer");
    QVERIFY(!refusal->isVisible());
    QVERIFY(print->isEnabled());
    QVERIFY(copy->isEnabled());
  }

  void printingSendsTheTrialSheetToTheQueueAndTheLinesToTheClipboard() {
    pgw52::test::CupsServer& cups = pgw52::test::CupsServer::shared();
    DesktopCompany c;
    CalibrationDialog d(c.open().settings(), nullptr);  // no calibration configured
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto* printers = child<QComboBox>(&d, "impresora");
    printers->setCurrentIndex(printers->findText(pgw52::test::CupsServer::queue));
    type_into(&d, "offset_x", "-40");
    type_into(&d, "scale_x", QLocale().toString(0.998));

    const int before = cups.last_job_id();
    QTest::keySequence(&d, QKeySequence::Print);
    const int job = cups.last_job_id();
    // Exactly one job must be added; otherwise the failure shows what the dialog reported.
    QVERIFY2(job == before + 1, qPrintable(child<QLabel>(&d, "resultado")->text()));
    QCOMPARE(child<QLabel>(&d, "resultado")->text(), QString("Hoja enviada a PGW52PDF, trabajo %1").arg(job));
    const std::string pdf = cups.wait_for_output(job, "calibracion");
    QVERIFY2(!pdf.empty(), "the queue wrote no PDF for the sheet");
    const std::string bytes = pgw52::test::read_file(pdf);
    // The last class keeps out /Type /Pages, the node that groups the pages, so only page objects
    // are counted.
    const QRegularExpression page_object(R"(/Type\s*/Page[^s])");
    // Latin-1 turns each byte into one character, so the binary parts of the PDF cannot upset the
    // search.
    QCOMPARE(int(QString::fromLatin1(bytes.data(), qsizetype(bytes.size())).count(page_object)), 1);
    fs::remove(pdf);

    click(&d, "copiar");
    // Values that were not typed appear with their defaults, and the scale has a decimal point
    // whatever the locale.
    QCOMPARE(QApplication::clipboard()->text(),
             QString("[calibration.\"PGW52PDF\"]\noffset_x = -40\noffset_y = 0\nscale_x = 0.998\nscale_y = 1.0\n"));
  }
};

QTEST_MAIN(DesktopCalibration)
#include "calibration_test.moc"
