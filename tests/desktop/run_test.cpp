// The run's own windows, driven like a clerk: device choice, progress with
// Cancel, message boxes, the preview and its two answers, the summary.
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "desktop_fixture.hpp"
#include "platform/cups_printer.hpp"
#include "preview_dialog.hpp"
#include "summary_dialog.hpp"
#include "support/cups_server.hpp"
#include "support/files.hpp"

using namespace pgw52;
using namespace pgw52::desktop;
using namespace pgw52::desktop::test;
namespace fs = std::filesystem;

namespace {

// Every file of the folder with its bytes.
std::map<std::string, std::string> files_in(const std::string& folder) {
  // Keys are paths relative to the folder, with subfolders included, so two listings taken at
  // different times can be compared name by name. The bytes are held in memory, so a listing
  // outlives the files it was read from.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = pgw52::test::read_file(e.path());
  return out;
}

// Every row of the database with what differs between any two runs blanked:
// the time of day of the movements, the run id and moments of the log lines
// and of the register rows.
QString rows_without_moments(const e2e::SampleCompany& c) {
  // The blanking is written into the company's own database, not into a copy of it. Whatever a
  // test wants to know about RRU, or about the run columns of CHQ and CHQIMP, has to be read
  // before this call.
  c.sql("UPDATE MCH SET FECHA_MDF_TIME = 0; UPDATE RRU SET CREADO = '', CORRIDA = '', MOMENTO = ''; UPDATE CHQ SET "
        "CORRIDA = '', MOMENTO = '';"
        "UPDATE CHQIMP SET CORRIDA = '', MOMENTO = ''");
  return QString::fromStdString(e2e::database_dump(c.db()));
}

// CUPS_SERVER names a socket where no print server listens; its name.
std::string point_at_no_print_server() {
  // The variable is set for the whole process, so a test that calls this has to point CUPS_SERVER
  // back at the test print server before it ends. The path is returned because the messages under
  // test quote it.
  const std::string nowhere = (fs::temp_directory_path() / "pgw52-sin-servidor-de-impresoras.sock").string();
  ::setenv("CUPS_SERVER", nowhere.c_str(), 1);
  return nowhere;
}

// The device choice answered "Impresora" on the test print server's queue, then `more`.
WindowScript::Act choose_test_queue(const std::function<void(QWidget*)>& more = {}) {
  // The act runs when the window comes up, long after this function has returned, so it holds its
  // own copy of `more`. A captured reference would be dangling by then.
  return choose("Impresora", [more](QWidget* d) {
    auto* printers = child<QComboBox>(d, "impresora");
    // findText gives -1 when the queue is not offered, and setting that index leaves the box with
    // no choice. `more` runs after the queue is chosen, so it can build on that choice.
    printers->setCurrentIndex(printers->findText(pgw52::test::CupsServer::queue));
    if (more) more(d);
  });
}

// Gives 1 for a posted order and 0 for one still to be posted. std::stoi throws on text that holds
// no number, so a mistyped order shows up as an exception rather than as "not posted".
int posted(const e2e::SampleCompany& c, const std::string& cns) {
  return std::stoi(c.scalar("SELECT CONTABILIZADO FROM CIG WHERE CNSCIG = '" + cns + "'"));
}

// "CHEQUE VOUCHER" of an order as the cheque register holds them.
QString registered(const e2e::SampleCompany& c, const std::string& cns) {
  // An order whose cheque number is empty gives a text that begins with the space between the two
  // values. The MetaFile test relies on this to prove that a cheque was really registered.
  const std::string where = " FROM CHQ WHERE CNS = '" + cns + "'";
  return QString::fromStdString(c.scalar("SELECT N_CHEQUE" + where) + " " + c.scalar("SELECT N_CBTE" + where));
}

// The summary's rows as "ORDER CHEQUE VOUCHER AMOUNT OUTCOME".
QStringList summary_rows(QWidget* summary) {
  auto* table = child<QTableWidget>(summary, "ordenes");
  QStringList rows;
  for (int r = 0; r < table->rowCount(); ++r) {
    QStringList cells;
    // The cells are joined with one space each, empty ones too. A failed order without cheque and
    // voucher therefore reads "N:OP-0003   90,000.00 Fallida", with three spaces in a row. A cell
    // that was never given an item would come back as a null pointer here.
    for (int col : {SummaryDialog::Order, SummaryDialog::Cheque, SummaryDialog::Voucher, SummaryDialog::Amount,
                    SummaryDialog::Outcome})
      cells << table->item(r, col)->text();
    rows << cells.join(' ');
  }
  return rows;
}

}  // namespace

// QtTest runs the private slots in the order they are declared. A test builds a company of its
// own, lists in a WindowScript the windows it expects with an answer for each, and only then
// clicks "generar". That click comes back when the run is over, so the script has to be complete
// before it, and the checks of files, register and database come after it.
class DesktopRun : public QObject {
  Q_OBJECT

 private slots:
  // A person may answer Print in the preview, so every run here checks its
  // printer before the first order: the runs print on the test print server.
  void initTestCase() {
    prepare_test_process();
    PGW52_DESKTOP_NEED_CUPS();
  }
  // QtTest calls this before each test and each data row, so what one window left in the settings
  // does not shape the next one.
  void init() { forget_settings(); }

  // Sends the same three orders through the command and through the windows, each on its own
  // database, and asks for equal files, equal RRU rows and equal tables. One order is made to fail
  // on both sides, so the failure path is compared along with the printing one.
  void postingToMetaFileHoldsWhatTheCommandMakes() {
    DesktopCompany c;
    // Bank 99 is not among the company's banks, so OP-0003 fails with "ERROR BANCO 99 NO
    // ENCONTRADO". The run still goes on to its end: two orders are printed and the command leaves
    // with status 0.
    const std::string broken = "UPDATE CIGD SET BANCO = '99' WHERE CNSCIG = 'OP-0003'";
    c.company.sql(broken);

    // The command over the same selection, on a database made the same way, into the same files.
    e2e::SampleCompany command;
    command.sql(broken);
    const e2e::Outcome o = command.run({"--mode", "post", "--destination", "MetaFile", "--print", "no", "--tmpfile",
                                        c.output + "/cheques", "N:OP-0001", "N:OP-0002", "N:OP-0003"});
    QVERIFY2(o.status == 0, o.err.c_str());
    const auto command_files = files_in(c.output);
    // Guards the comparison further down: if the command had written nothing, a desktop run that
    // wrote nothing would match it.
    QVERIFY(command_files.count("cheques.wkv") == 1);
    // Both runs write under the same names in this folder. The command's files go first, so one
    // that the desktop run fails to write cannot be taken for its own.
    for (const auto& [name, bytes] : command_files) fs::remove(c.output + "/" + name);

    SelectionWindow w(c.open());
    w.show();
    // One order is checked with the mouse on its box and the others through check_order, so both
    // ways lead into the same run.
    click_check_box(w, "OP-0001");
    check_order(w, "OP-0002");
    check_order(w, "OP-0003");
    click(&w, "contabilizar");
    screenshot(&w, "seleccion");
    QString asked, pages, totals, printed, reasons;
    QStringList rows;
    WindowScript script;
    // The steps are taken in the order the windows come up. An act works inside the open window,
    // and what the checks need later is copied into the variables above, as the windows do not
    // outlast the run.
    script
        .then("confirmar",
              [&](QWidget* box) {
                asked = static_cast<QMessageBox*>(box)->text();
                screenshot(box, "confirmar");
                click(box, "si");
              })
        .then("dispositivo",
              [](QWidget* d) {
                screenshot(d, "dispositivo");
                // choose() only makes the act; calling it on the dialog here answers it at once.
                // The picture has to be taken before that.
                choose("MetaFile")(d);
              })
        .then(
            "progreso", [](QWidget* p) { screenshot(p, "progreso"); },
            [](QWidget* p) { return child<QLabel>(p, "texto")->text() == "Generando Cheques 66"; })
        .then("vista_previa",
              [&](QWidget* p) {
                pages = child<QLabel>(p, "paginas")->text();
                screenshot(p, "vista_previa");
                click(p, "cerrar");
              })
        .then("resumen",
              [&](QWidget* s) {
                totals = child<QLabel>(s, "totales")->text();
                printed = child<QLabel>(s, "total_impreso")->text();
                rows = summary_rows(s);
                screenshot(s, "resumen");
                // The reasons window opens on top of the summary and has a step of its own. The
                // click is put off so that this step is over before that window comes. Esc then
                // closes the reasons, and the summary is met a second time to be closed.
                click_later(s, "motivos");
              })
        .then("motivos_fallidas",
              [&](QWidget* m) {
                reasons = child<QPlainTextEdit>(m, "texto")->toPlainText();
                screenshot(m, "motivos");
                QTest::keyClick(m, Qt::Key_Escape);
              })
        .then("resumen", press("cerrar"));
    click(&w, "generar");
    // Comes before the other checks: if a window never appeared, the texts below would be empty,
    // and the script's remaining steps say more than a failed comparison.
    QVERIFY2(script.finished(), qPrintable(script.left()));

    // The sample company's orders: 1,900,000.00, 234,567.50 and 90,000.00.
    QCOMPARE(asked.section('\n', 0, 0),
             QString("Se contabilizan 3 órdenes por un total de 2,224,567.50 y se imprimen sus cheques."));
    // Two cheques were printed and a page holds two, so there is one page; the failed order takes
    // no place on it.
    QCOMPARE(pages, QString("Página 1 de 1"));
    QCOMPARE(totals, QString("Destino: MetaFile — impresas: 2 · fallidas: 1 · no alcanzadas: 0"));
    // Each printed order with the cheque, voucher and amount the register holds for it (a cheque
    // carries whole units); the failed one with no cheque and the order's amount.
    QCOMPARE(rows, QStringList({"N:OP-0001 " + registered(c.company, "OP-0001") + " 1,900,000.00 Impresa",
                                "N:OP-0002 " + registered(c.company, "OP-0002") + " 234,568.00 Impresa",
                                "N:OP-0003   90,000.00 Fallida"}));
    QVERIFY(!registered(c.company, "OP-0001").startsWith(' '));  // the register holds a cheque for it
    // The total adds the cheques in whole units: 1,900,000 + 234,568 = 2,134,568. The confirmation
    // instead adds the orders' own amounts, the failing one included: 1,900,000.00 + 234,567.50 +
    // 90,000.00 = 2,224,567.50.
    QCOMPARE(printed, QString("Cheques impresos: 2 · Total impreso: 2,134,568.00"));
    QCOMPARE(reasons, QString("N:OP-0003 — Transportes Rápidos del Valle\nERROR BANCO 99 NO ENCONTRADO"));
    const auto desktop_files = files_in(c.output);
    // With equal counts, finding each of the command's names among the desktop's files proves that
    // there is no extra file either.
    QCOMPARE(desktop_files.size(), command_files.size());
    for (const auto& [name, bytes] : command_files) {
      QVERIFY2(desktop_files.count(name) == 1, name.c_str());
      QVERIFY2(desktop_files.at(name) == bytes, ("differs from the command's: " + name).c_str());
    }
    // RRU is compared before the whole database, because rows_without_moments blanks three of its
    // columns in both companies.
    QCOMPARE(c.company.rru(), command.rru());
    QCOMPARE(rows_without_moments(c.company), rows_without_moments(command));
    // The posted orders left the list; the failed one waits to be paid.
    QCOMPARE(w.model().rowCount(), 4);
  }

  void cancelInTheProgressWindowStopsTheRunAfterTheOrderUnderWay_data() {
    QTest::addColumn<bool>("by_key");
    QTest::newRow("Cancelar button") << false;
    QTest::newRow("Esc key") << true;
  }

  // Cancel is given when the progress text reads 33, which is one order of three in whole percent.
  // The order under way is still finished and posted, the other two are left as they were, and the
  // run goes on to its preview and summary. The counts add up to the selection: 1 + 0 + 2 = 3.
  void cancelInTheProgressWindowStopsTheRunAfterTheOrderUnderWay() {
    QFETCH(bool, by_key);
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    for (const char* cns : {"OP-0001", "OP-0002", "OP-0003"}) check_order(w, cns);
    click(&w, "contabilizar");
    QString totals;
    WindowScript script;
    script.then("confirmar", press("si"))
        .then("dispositivo", choose("MetaFile"))
        .then(
            "progreso",
            [by_key](QWidget* p) {
              if (by_key)
                QTest::keyClick(p, Qt::Key_Escape);
              else
                click(p, "cancelar");
            },
            [](QWidget* p) { return child<QLabel>(p, "texto")->text() == "Generando Cheques 33"; })
        .then("vista_previa", press("cerrar"))
        .then("resumen", [&](QWidget* s) {
          totals = child<QLabel>(s, "totales")->text();
          click(s, "cerrar");
        });
    click(&w, "generar");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QCOMPARE(totals, QString("Destino: MetaFile — impresas: 1 · fallidas: 0 · no alcanzadas: 2"));
    QCOMPARE(posted(c.company, "OP-0001"), 1);
    QCOMPARE(posted(c.company, "OP-0002"), 0);
    QCOMPARE(posted(c.company, "OP-0003"), 0);
    // Orders that were not reached are not failures, so they leave no row in RRU.
    QVERIFY(c.company.rru().empty());
    QVERIFY(!shown_window("progreso"));  // the run let go of its window
    // The page made before the cancel stays in the output folder.
    QVERIFY(fs::exists(c.output + "/cheques001.wmf"));
  }

  void cancelInTheDeviceChoiceEndsTheRunWithItsResponse() {
    DesktopCompany c;
    DeskSession& session = c.open();
    SelectionWindow w(session);
    w.show();
    check_order(w, "OP-0001");
    click(&w, "contabilizar");
    bool progress_seen = false;
    WindowScript script;
    script.then("confirmar", press("si")).then("dispositivo", [&](QWidget* d) {
      // Looked up while the device choice is still open. After the run a progress window could
      // have come and gone without a trace.
      progress_seen = shown_window("progreso") != nullptr;
      click(d, "cancelar");
    });
    click(&w, "generar");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QVERIFY(!progress_seen);
    QVERIFY(!shown_window("progreso") && !shown_window("vista_previa") && !shown_window("resumen"));
    QCOMPARE(int(session.db().GLO.GlobalResponse), 2);
    QVERIFY(session.db().KVT.PROCESO.blank());
    // A run did begin, since last_run() holds one, but it is not marked as completed. When the
    // clerk is stopped before this point, at the choice of the kind of run, last_run() stays
    // empty.
    QVERIFY(w.last_run() && !w.last_run()->completed);
    QCOMPARE(posted(c.company, "OP-0001"), 0);
    QVERIFY(files_in(c.output).empty());
  }

  // An empty order means that nothing is checked, and an empty setup leaves the sample database as
  // it is. The supplier of OP-0003 has no address there to begin with, while the sender has to be
  // deleted to get its message.
  void aMessageBoxShowsEachOfTheRunsTexts_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::newRow("empty selection") << ""
                                     << ""
                                     << "Revise"
                                     << "No existen Comprobantes para Generar" << int(QMessageBox::Warning);
    QTest::newRow("no sender") << "OP-0001"
                               << "DELETE FROM VSV WHERE NOMBRE = 'RPT:DirEnviaPago'"
                               << "Revise la Variable RPT:DirEnviaPago"
                               << "Defina el Email del Remiten del Correo" << int(QMessageBox::Information);
    QTest::newRow("supplier without address") << "OP-0003"
                                              << ""
                                              << "Email del Proveedor No Encontrado"
                                              << "Defina el Email del Proveedor" << int(QMessageBox::Information);
  }

  void aMessageBoxShowsEachOfTheRunsTexts() {
    QFETCH(QString, order);
    QFETCH(QString, setup);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, icon);
    DesktopCompany c;
    if (!setup.isEmpty()) c.company.sql(setup.toStdString());
    SelectionWindow w(c.open());
    w.show();
    if (!order.isEmpty()) check_order(w, order);
    click(&w, "contabilizar");
    QString shown;
    // No icon of QMessageBox has the value -1 (NoIcon is 0), so a message that never came cannot
    // pass the comparison.
    int shown_icon = -1;
    WindowScript script;
    if (!order.isEmpty()) script.then("confirmar", press("si"));  // an empty selection has nothing to post
    script.then("dispositivo", choose("Email"));
    // With an order checked, the preview comes before the message and the summary after it. With
    // nothing checked, the message follows the device choice directly and neither of the two
    // appears.
    if (!order.isEmpty()) script.then("vista_previa", press("cerrar"));
    script.then("mensaje", [&](QWidget* box) {
      auto* m = static_cast<QMessageBox*>(box);
      shown = m->windowTitle() + " | " + m->text();
      shown_icon = int(m->icon());
      screenshot(box, "mensaje");
      QTest::keyClick(box, Qt::Key_Return);
    });
    if (!order.isEmpty()) script.then("resumen", press("cerrar"));
    click(&w, "generar");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QCOMPARE(shown, caption + " | " + text);
    QCOMPARE(shown_icon, icon);
  }

  void aPrintServerThatDoesNotAnswerStopsTheRunBeforeAnyPosting() {
    const std::string nowhere = point_at_no_print_server();
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    check_order(w, "OP-0001");
    click(&w, "contabilizar");
    QString said;
    WindowScript script;
    script.then("confirmar", press("si")).then("dispositivo", choose("Impresora")).then("falla", [&](QWidget* box) {
      said = static_cast<QMessageBox*>(box)->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    click(&w, "generar");
    // Put back before the first check, not at the end: a failed QVERIFY leaves the function at
    // once, and the tests after it would go on with a socket where nobody answers.
    pgw52::test::CupsServer::shared().point_here();
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QVERIFY2(said.contains("Corrida detenida antes de la primera orden: El servidor de impresoras " +
                           QString::fromStdString(nowhere) + " no responde"),
             qPrintable(said));
    QCOMPARE(posted(c.company, "OP-0001"), 0);
  }

  // The page copies are a MetaFile run's output: without a print server it
  // runs, and its preview says why it offers no printing.
  void aMetaFileRunWithoutAPrintServerCompletesAndItsPreviewOffersNoPrinting() {
    const std::string nowhere = point_at_no_print_server();
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    check_order(w, "OP-0001");
    click(&w, "contabilizar");
    QString why;
    // Starts as true, so the check that printing is not offered can only pass if the preview was
    // really seen.
    bool print_offered = true;
    WindowScript script;
    script.then("confirmar", press("si"))
        .then("dispositivo", choose("MetaFile"))
        .then("vista_previa",
              [&](QWidget* p) {
                why = child<QLabel>(p, "sin_impresora")->text();
                print_offered = child<QPushButton>(p, "imprimir")->isEnabled();
                click(p, "cerrar");
              })
        .then("resumen", press("cerrar"));
    click(&w, "generar");
    // As in the test before, the print server is restored ahead of the checks that may leave the
    // function early.
    pgw52::test::CupsServer::shared().point_here();
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QVERIFY(!print_offered);
    QVERIFY2(why.startsWith("ninguna impresora responde (El servidor de impresoras " + QString::fromStdString(nowhere)),
             qPrintable(why));
    QVERIFY2(why.endsWith("las páginas quedan en sus copias"), qPrintable(why));
    QCOMPARE(posted(c.company, "OP-0001"), 1);
    // The preview was only closed, yet the register says "impreso", because the page copies are
    // what a MetaFile run delivers. The next test closes the same preview on a printer run and
    // finds "pendiente".
    QCOMPARE(c.company.scalar("SELECT SALIDA_CHEQUE FROM CHQ WHERE CNS = 'OP-0001'"), std::string("impreso"));
    bool copy = false;  // the run's page copy is in the output folder
    for (const auto& [name, bytes] : files_in(c.output)) copy = copy || (name.ends_with("001.wmf") && !bytes.empty());
    QVERIFY(copy);
  }

  // Closing the preview of a posting run keeps its check from the printer:
  // the summary says so and the register keeps the check pending.
  void aPostingRunWhosePreviewIsClosedLeavesItsCheckPending() {
    pgw52::test::CupsServer& cups = pgw52::test::CupsServer::shared();
    // A printer run checks its printer before the first order, so without the test server it would
    // never get as far as the preview.
    if (!cups.running()) QSKIP("no test print server");
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    check_order(w, "OP-0001");
    click(&w, "contabilizar");
    QString totals, result;
    WindowScript script;
    script.then("confirmar", press("si"))
        .then("dispositivo", choose_test_queue())
        .then("vista_previa", press("cerrar"))
        .then("resumen", [&](QWidget* s) {
          totals = child<QLabel>(s, "totales")->text();
          result = child<QTableWidget>(s, "ordenes")->item(0, 5)->text();
          click(s, "cerrar");
        });
    click(&w, "generar");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    // A posted check that was kept from the printer is neither printed, failed nor unreached. It
    // is counted apart as "sin imprimir", a part that the MetaFile summaries above do not have.
    QCOMPARE(totals, QString("Destino: Impresora — impresas: 0 · fallidas: 0 · no alcanzadas: 0 · sin imprimir: 1"));
    QCOMPARE(result, QString("No impresa"));
    QCOMPARE(posted(c.company, "OP-0001"), 1);
    // Closing the preview does not undo the posting: the order stays posted and only its check
    // waits.
    QCOMPARE(c.company.scalar("SELECT SALIDA_CHEQUE FROM CHQ WHERE CNS = 'OP-0001'"), std::string("pendiente"));
  }

  void previewShowsThePagesAndItsPrintAnswerSendsThemToTheQueue() {
    pgw52::test::CupsServer& cups = pgw52::test::CupsServer::shared();
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    click(&w, "todas");
    // This kind of run asks for no confirmation, so both scripts begin at the device choice. It
    // also leaves the orders unposted and checked, so the same six can go through the second run
    // without being chosen again.
    click(&w, "solo_imprimir");  // six checks, two a page

    // A "Disco" run prints into its file and switches its printer so; the next run must not inherit that.
    WindowScript disk;
    disk.then("dispositivo", choose("Disco")).then("vista_previa", press("imprimir")).then("resumen", press("cerrar"));
    click(&w, "generar");
    QVERIFY2(disk.finished(), qPrintable(disk.left()));
    QCOMPARE(pgw52::test::read_file(c.output + "/cheques").substr(0, 5), std::string("%PDF-"));
    click(&w, "solo_imprimir");  // the kind of run is chosen again for every run

    // Other tests may have sent jobs to the same queue, so the run's own job is known by a number
    // above this one.
    const int before = cups.last_job_id();
    // The preview is measured inside its step and judged after the run. A failed QVERIFY in the
    // lambda would leave only the lambda, with the window still open and the run waiting for an
    // answer.
    QStringList seen;
    QSize actual, width_fit, page_fit, room_at_width;
    bool scrolls_across = true, scrolls_at_page = true;
    int thumbnails = 0;
    bool ink = false;
    WindowScript script;
    script
        .then("dispositivo", choose_test_queue([](QWidget* d) {
                auto* copies = child<QSpinBox>(d, "copias");
                // Selecting first makes the typed digit replace the value. Otherwise a box holding
                // 1 would end up with 12 or 21.
                copies->selectAll();
                QTest::keyClicks(copies, "2");
                screenshot(d, "dispositivo_impresora");
              }))
        .then(
            "vista_previa",
            [&](QWidget* p) {
              auto* preview = static_cast<PreviewDialog*>(p);
              auto* count = child<QLabel>(p, "paginas");
              thumbnails = child<QListWidget>(p, "miniaturas")->count();
              seen << count->text();
              // Goes 1, 2, 3, 2, 1, using the button and the key once in each direction, and notes
              // the page label after every move.
              click(p, "siguiente");
              seen << count->text();
              QTest::keyClick(p, Qt::Key_PageDown);
              seen << count->text();
              QTest::keyClick(p, Qt::Key_PageUp);
              seen << count->text();
              click(p, "anterior");
              seen << count->text();
              auto* area = child<QScrollArea>(p, "hoja");
              click(p, "ancho");
              // The new size and the scroll bars settle through queued events, so these are
              // handled before measuring.
              QApplication::processEvents();
              width_fit = preview->shown_size();
              room_at_width = area->viewport()->size();
              scrolls_across = area->horizontalScrollBar()->isVisible();
              click(p, "completa");
              QApplication::processEvents();
              page_fit = preview->shown_size();
              scrolls_at_page = area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible();
              // Actual size comes last, because the sheet searched for ink below is the picture
              // shown at this moment.
              QTest::keySequence(p, QKeySequence("Ctrl+3"));
              actual = preview->shown_size();
              const QImage sheet = child<QLabel>(p, "pagina")->pixmap().toImage();
              // Looks at every second pixel of every second row and stops at the first dark one.
              // qGray runs from 0 for black to 255 for white, so neither white paper nor a pale
              // tint passes for text.
              for (int y = 0; y < sheet.height() && !ink; y += 2)
                for (int x = 0; x < sheet.width() && !ink; x += 2) ink = qGray(sheet.pixel(x, y)) < 100;
              click(p, "imprimir");
            },
            [](QWidget* p) { return p->isActiveWindow(); })  // up in front of the progress window, taking the keys
        .then("resumen", press("cerrar"));
    click(&w, "generar");
    QVERIFY2(script.finished(), qPrintable(script.left()));

    const int pages = thumbnails;
    // Six checks at two a page make three pages.
    QCOMPARE(pages, 3);
    QCOMPARE(seen, QStringList({"Página 1 de " + QString::number(pages), "Página 2 de " + QString::number(pages),
                                "Página 3 de " + QString::number(pages), "Página 2 de " + QString::number(pages),
                                "Página 1 de " + QString::number(pages)}));
    QVERIFY(ink);                        // the check's texts are drawn on the sheet
    // 8.5 × 96 = 816 and 14 × 96 = 1344.
    QCOMPARE(actual, QSize(816, 1344));  // a legal-size page at the screen's 96 dots per inch
    // Fit width fills the width without a scroll bar across; fit page shows the whole sheet.
    QVERIFY(!scrolls_across);
    QVERIFY2(width_fit.width() >= room_at_width.width() - 26, qPrintable(QString::number(width_fit.width())));
    QVERIFY(!scrolls_at_page);
    QVERIFY(page_fit.height() < width_fit.height());

    const int job = cups.last_job_id();
    QVERIFY(job > before);
    // The queue writes its file in its own time, so the test waits for it; an empty path means
    // that it did not come.
    const std::string pdf = cups.wait_for_output(job, "PGW52");
    QVERIFY2(!pdf.empty(), "the queue wrote no PDF for the run's pages");
    // The copies typed in the device choice travel with the job. They do not multiply the pages,
    // so the PDF below still holds three.
    QCOMPARE(pgw52::cups_job(job).copies, 2);
    const std::string bytes = pgw52::test::read_file(pdf);
    // The character after "/Page" must not be an s, or the "/Pages" node that groups the pages
    // would be counted as one more.
    const QRegularExpression page_object(R"(/Type\s*/Page[^s])");
    // Latin-1 turns each byte into one character, and the length is given explicitly, so binary
    // parts and zero bytes of the PDF neither cut the text short nor spoil it.
    QCOMPARE(int(QString::fromLatin1(bytes.data(), qsizetype(bytes.size())).count(page_object)), pages);
    fs::remove(pdf);
  }
};

QTEST_MAIN(DesktopRun)
#include "run_test.moc"
