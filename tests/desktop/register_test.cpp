// The cheque register window, driven like a clerk: the posted cheques with
// their filters, a void with its reason, a void with its reissue printed, a
// cancelled payment, a void settled later both ways, a refusal without access,
// the pending checks first and printed by one button, the positive-pay export
// into a chosen file, the count, total and CSV export of the cheques listed,
// and the bank's paid items read from a file chosen in a dialog.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

#include "desktop_fixture.hpp"
#include "register_window.hpp"
#include "support/files.hpp"
#include "texts.hpp"
#include "app/pgw52_process.hpp"

using namespace pgw52;
using namespace pgw52::desktop;
using namespace pgw52::desktop::test;

namespace {

// The two sample orders posted by the command, their checks printed into a MetaFile.
void post_two(DesktopCompany& c) {
  // Posting goes through the command line and not the window, so each test opens the register on
  // cheques that are already there. A failure ends the process, as no test can go on without them.
  const e2e::Outcome o = c.company.run({"--mode", "post", "--destination", "MetaFile", "--print", "no", "--tmpfile",
                                        c.output + "/primera", "N:OP-0001", "N:OP-0002"});
  if (o.status != 0) qFatal("posting failed: %s", o.err.c_str());
}

// Numbers are read from the database because posting assigns them. CHEQUE_NUEVO = 0 leaves out a
// cheque that was already replaced, so an order with a reissue does not answer with its old
// number.
std::string cheque_of(const DesktopCompany& c, const std::string& cns) {
  return c.company.scalar("SELECT N_CHEQUE FROM CHQ WHERE CNS = '" + cns + "' AND CHEQUE_NUEVO = 0");
}

// Looks the row up by number on each call, since a filter, a void or a pending check can move or
// hide rows. Returns -1 when the cheque is not listed.
int row_of(QWidget* w, const std::string& number) {
  auto* t = child<QTableWidget>(w, "cheques");
  for (int r = 0; r < t->rowCount(); ++r)
    if (t->item(r, RegisterWindow::Number)->text() == QString::fromStdString(number)) return r;
  return -1;
}

// An unlisted cheque gives an empty string, just like an empty cell. A test that expects an empty
// cell should therefore also check with row_of that the cheque is listed.
QString cell(QWidget* w, const std::string& number, int column) {
  const int r = row_of(w, number);
  return r < 0 ? QString() : child<QTableWidget>(w, "cheques")->item(r, column)->text();
}

// The window's buttons act on the selected row, so this comes before each click on them. A missing
// cheque ends the process instead of letting the click act on some other selection.
void select_cheque(QWidget* w, const std::string& number) {
  const int r = row_of(w, number);
  if (r < 0) qFatal("cheque %s not shown", number.c_str());
  child<QTableWidget>(w, "cheques")->selectRow(r);
}

// Returns the step instead of doing it: it runs later, when the dialog is up. Reason and flag are
// captured by value because the arguments are gone by then. "aceptar" comes last, as it closes the
// dialog.
WindowScript::Act give_reason(const QString& reason, bool reissue = false) {
  return [reason, reissue](QWidget* d) {
    type_text(child<QLineEdit>(d, "motivo"), reason);
    if (reissue) click(d, "reemplazar");
    click(d, "aceptar");
  };
}

// Types a file name into a save dialog, as a clerk does, and saves; returns the name it offered.
QString save_as(QWidget* dialog, const QString& name) {
  // "fileNameEdit" is the name Qt gives the field in its own file dialog; a native dialog of the
  // platform would have no such child.
  auto* edit = child<QLineEdit>(dialog, "fileNameEdit");
  const QString offered = edit->text();
  // Selecting everything makes the typed name replace the offered one, which was read just before,
  // instead of being added to it.
  edit->selectAll();
  type_text(edit, name);
  QTest::keyClick(edit, Qt::Key_Return);
  return offered;
}

}  // namespace

// Each test makes its own DesktopCompany, posts the two orders with post_two() and only then opens
// the window. Results are checked twice where it matters: in the database, and in the table that
// the clerk sees without reopening it.
class DesktopRegister : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    prepare_test_process();
    PGW52_DESKTOP_NEED_CUPS();
  }
  void init() { forget_settings(); }

  void showsTheChequesAndVoidsOneWithItsReason() {
    DesktopCompany c;
    post_two(c);
    const std::string first = cheque_of(c, "OP-0001"), second = cheque_of(c, "OP-0002");
    RegisterWindow w(c.open());
    w.show();
    QCOMPARE(child<QTableWidget>(&w, "cheques")->rowCount(), 2);
    QCOMPARE(cell(&w, first, RegisterWindow::Order), QString("N:OP-0001"));
    QCOMPARE(cell(&w, second, RegisterWindow::State), QString("emitido"));
    QCOMPARE(cell(&w, first, RegisterWindow::CheckOutput), QString("impreso"));

    select_cheque(&w, first);
    WindowScript script;
    // The script must be ready before the click, because the click returns only when the dialogs
    // it opens have closed. That is also why finished() can be checked right after it.
    script.then("anular", give_reason("Cheque dañado en la impresión"));
    click(&w, "anular");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    // The database is checked first, then the same facts in the table, which shows that the open
    // window refreshed itself after the void.
    QCOMPARE(c.company.query("SELECT ESTADO, MOTIVO, ANULADO_POR FROM CHQ WHERE N_CHEQUE = " + first),
             (e2e::Rows{{"anulado", "Cheque dañado en la impresión", "tesorero"}}));
    QCOMPARE(cell(&w, first, RegisterWindow::State), QString("anulado"));
    QCOMPARE(cell(&w, first, RegisterWindow::VoidReason), QString("Cheque dañado en la impresión"));
    QCOMPARE(cell(&w, first, RegisterWindow::VoidedBy), QString("tesorero"));
    QCOMPARE(cell(&w, first, RegisterWindow::VoidedAt),
             QString::fromStdString(c.company.scalar("SELECT MOMENTO_ANULA FROM CHQ WHERE N_CHEQUE = " + first)));
    // The other cheque must be untouched: a void applies to the selected number only.
    QCOMPARE(c.company.scalar("SELECT ESTADO FROM CHQ WHERE N_CHEQUE = " + second), std::string("emitido"));

    // The state filter narrows the table to the void cheque, then to the other.
    auto* state = child<QComboBox>(&w, "estado");
    // The filter's entries are plural ("Anulados") and the cells singular ("anulado"), so the two
    // texts cannot be swapped in a test.
    state->setCurrentIndex(state->findText("Anulados"));
    QCOMPARE(child<QTableWidget>(&w, "cheques")->rowCount(), 1);
    // One row in all, and this cheque in row 0, means the filter left exactly the void one.
    QCOMPARE(row_of(&w, first), 0);
    state->setCurrentIndex(state->findText("Emitidos"));
    QCOMPARE(child<QTableWidget>(&w, "cheques")->rowCount(), 1);
    QCOMPARE(row_of(&w, second), 0);
  }

  void voidWithReissueGivesTheNextNumberAndPrintsIt() {
    DesktopCompany c;
    post_two(c);
    const std::string old = cheque_of(c, "OP-0001");
    // Worked out before the void, while the new cheque does not exist yet. The subquery keeps to
    // the bank account of the old cheque: if its highest number is 1001 the reissue must get 1002,
    // whatever other accounts have reached.
    const std::string next = c.company.scalar(
        "SELECT MAX(N_CHEQUE) + 1 FROM CHQ WHERE CTA_BCO = (SELECT CTA_BCO FROM CHQ WHERE N_CHEQUE = " + old + ")");
    RegisterWindow w(c.open());
    w.show();
    select_cheque(&w, old);
    WindowScript script;
    // The steps follow the order in which the windows appear: the reason with the reissue ticked,
    // the output device, the preview and the summary of the run.
    script.then("anular", give_reason("Extraviado", true))
        .then("dispositivo", choose("MetaFile"))
        .then("vista_previa", press("cerrar"))
        .then("resumen", press("cerrar"));
    click(&w, "anular");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    // The two cheques point at each other: the old one holds the new number in CHEQUE_NUEVO, the
    // new one the old number in CHEQUE_ANTERIOR. The new one keeps the order OP-0001 and has been
    // printed once.
    QCOMPARE(c.company.query("SELECT ESTADO, CHEQUE_NUEVO FROM CHQ WHERE N_CHEQUE = " + old),
             (e2e::Rows{{"anulado", next}}));
    QCOMPARE(c.company.query(
                 "SELECT ESTADO, CHEQUE_ANTERIOR, SALIDA_CHEQUE, IMPRESIONES, CNS FROM CHQ WHERE N_CHEQUE = " + next),
             (e2e::Rows{{"emitido", old, "impreso", "1", "OP-0001"}}));
    // The run is tested for presence first, since a window that has printed nothing may have none
    // to ask.
    QVERIFY(w.last_run() && w.last_run()->printed() == 1);
    QCOMPARE(cell(&w, old, RegisterWindow::Links), QString::fromStdString("reemplazado por el " + next));
    QCOMPARE(cell(&w, next, RegisterWindow::Links), QString::fromStdString("reemplaza al " + old));
  }

  // A cheque voided without replacement is settled later from the window:
  // "Anular…" offers only the reissue, "Cancelar pago…" the cancel.
  void aVoidedChequeIsSettledByAReissueOrByACancel() {
    DesktopCompany c;
    post_two(c);
    const std::string first = cheque_of(c, "OP-0001"), second = cheque_of(c, "OP-0002");
    RegisterWindow w(c.open());
    w.show();
    // Both cheques are voided without ticking the reissue, which leaves each payment unsettled.
    // Every round needs a script of its own, because the dialog comes up once per cheque.
    for (const std::string& number : {first, second}) {
      select_cheque(&w, number);
      WindowScript script;
      script.then("anular", give_reason("Extraviado"));
      click(&w, "anular");
      QVERIFY2(script.finished(), qPrintable(script.left()));
    }

    select_cheque(&w, first);
    WindowScript reissue;
    reissue
        .then("anular",
              [](QWidget* d) {
                auto* box = child<QCheckBox>(d, "reemplazar");
                // give_reason with its reissue flag does not fit here, as it clicks the box. For a
                // cheque that is already void the box comes ticked and locked, so the clerk can
                // only reissue.
                QVERIFY(box->isChecked() && !box->isEnabled());
                type_text(child<QLineEdit>(d, "motivo"), "Apareció dañado");
                click(d, "aceptar");
              })
        .then("dispositivo", choose("MetaFile"))
        .then("vista_previa", press("cerrar"))
        .then("resumen", press("cerrar"));
    click(&w, "anular");
    QVERIFY2(reissue.finished(), qPrintable(reissue.left()));
    // The new number is read back from the old cheque's link; "0" would mean that it still has no
    // replacement.
    const std::string next = c.company.scalar("SELECT CHEQUE_NUEVO FROM CHQ WHERE N_CHEQUE = " + first);
    QVERIFY(next != "0");
    QCOMPARE(c.company.query("SELECT ESTADO, CHEQUE_ANTERIOR, SALIDA_CHEQUE FROM CHQ WHERE N_CHEQUE = " + next),
             (e2e::Rows{{"emitido", first, "impreso"}}));

    select_cheque(&w, second);
    WindowScript cancel;
    // The same cheque state, settled the other way: a reason, then a question that must be
    // answered with "si" before anything is cancelled.
    cancel.then("cancelar_pago", give_reason("El proveedor pide transferencia")).then("confirmar", press("si"));
    click(&w, "cancelar_pago");
    QVERIFY2(cancel.finished(), qPrintable(cancel.left()));
    QVERIFY(!c.company.scalar("SELECT CBTE_REVERSA FROM CHQ WHERE N_CHEQUE = " + second).empty());
    // Back at 0, the order counts as not posted, although its cheque was voided in an earlier
    // step.
    QCOMPARE(c.company.scalar("SELECT CONTABILIZADO FROM CIG WHERE CNSCIG = 'OP-0002'"), std::string("0"));
  }

  void cancelledPaymentFreesTheOrderAfterConfirming() {
    DesktopCompany c;
    post_two(c);
    const std::string number = cheque_of(c, "OP-0002");
    RegisterWindow w(c.open());
    w.show();
    select_cheque(&w, number);
    WindowScript script;
    // Unlike the cancel after a void, the cheque is still issued here, so this one action must
    // both void it and free its order. The two database checks below cover one half each.
    script.then("cancelar_pago", give_reason("El proveedor devolvió la factura")).then("confirmar", press("si"));
    click(&w, "cancelar_pago");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QCOMPARE(c.company.scalar("SELECT ESTADO FROM CHQ WHERE N_CHEQUE = " + number), std::string("anulado"));
    QCOMPARE(c.company.scalar("SELECT CONTABILIZADO FROM CIG WHERE CNSCIG = 'OP-0002'"), std::string("0"));
    QCOMPARE(cell(&w, number, RegisterWindow::State), QString("anulado"));
  }

  void withoutAccessOneMessageAndNothingChanges_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("process");
    // Each row pairs a button with the process whose access it needs, so removing one permission
    // is tested against the matching button only.
    QTest::newRow("Anular") << "anular"
                            << "PGW52ANULA";
    QTest::newRow("Cancelar pago") << "cancelar_pago"
                                   << "PGW52REVERSA";
  }

  void withoutAccessOneMessageAndNothingChanges() {
    QFETCH(QString, button);
    QFETCH(QString, process);
    DesktopCompany c;
    post_two(c);
    // The permission goes before the window is opened, so the session never sees it.
    c.company.sql("DELETE FROM PRM WHERE PROCESO = '" + process.toStdString() + "'");
    // Taken after the DELETE, so that the removed permission does not count as a change, and
    // before the window opens, so that opening it is covered by the comparison as well.
    const std::string before = e2e::database_dump(c.company.db());
    RegisterWindow w(c.open());
    w.show();
    select_cheque(&w, cheque_of(c, "OP-0001"));
    QString said;
    WindowScript script;
    script.then("aviso", [&](QWidget* box) {
      said = static_cast<QMessageBox*>(box)->text();
      static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // for the whole click, dialogs included.
    click(&w, button.toUtf8().constData());
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QCOMPARE(said, "El usuario tesorero no tiene acceso al proceso " + process + " de la aplicación TESORERIA.");
    // The refusal comes instead of the reason dialog, not after it: the clerk is not asked for a
    // reason that cannot be used.
    QVERIFY(!shown_window("anular") && !shown_window("cancelar_pago"));
    QCOMPARE(e2e::database_dump(c.company.db()), before);
  }

  void pendingChecksComeFirstAndOneButtonPrintsThem() {
    DesktopCompany c;
    post_two(c);
    const std::string first = cheque_of(c, "OP-0001"), second = cheque_of(c, "OP-0002");
    // A run stopped before its second check reached the printer.
    c.company.sql("UPDATE CHQ SET SALIDA_CHEQUE = 'pendiente' WHERE N_CHEQUE = " + second);
    RegisterWindow w(c.open());
    w.show();
    // The second cheque has the higher number and would follow the first in number order; being
    // pending puts it on top.
    QCOMPARE(row_of(&w, second), 0);
    QCOMPARE(row_of(&w, first), 1);
    // The number in brackets counts the pending checks, one after the UPDATE above.
    QCOMPARE(child<QPushButton>(&w, "imprimir_pendientes")->text(), QString("Imprimir &pendientes (1)"));
    // Bold marks the pending row; the printed one below it stays in normal type.
    QVERIFY(child<QTableWidget>(&w, "cheques")->item(0, 0)->font().bold());
    QVERIFY(!child<QTableWidget>(&w, "cheques")->item(1, 0)->font().bold());
    screenshot(&w, "registro");

    WindowScript script;
    // No reason is asked for here. The device comes first because printing pending checks voids
    // nothing.
    script.then("dispositivo", choose("MetaFile"))
        .then("vista_previa", press("cerrar"))
        .then("resumen", press("cerrar"));
    click(&w, "imprimir_pendientes");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    // The second cheque reaches 2 because the first printing, by post_two(), had already counted 1
    // and the UPDATE changed only its output state. The first stays at 1, which proves that it was
    // not printed again.
    QCOMPARE(c.company.query("SELECT N_CHEQUE, SALIDA_CHEQUE, IMPRESIONES FROM CHQ ORDER BY N_CHEQUE"),
             (e2e::Rows{{first, "impreso", "1"}, {second, "impreso", "2"}}));
    QCOMPARE(cell(&w, second, RegisterWindow::CheckOutput), QString("impreso"));
    // With nothing left to print, the button is disabled.
    QVERIFY(!child<QPushButton>(&w, "imprimir_pendientes")->isEnabled());
  }

  void positivePayWritesTheFileChosenInTheDialog() {
    DesktopCompany c;
    post_two(c);
    const std::string first = cheque_of(c, "OP-0001");
    // One row with bank, branch and account, in that order. The parts are used later as arguments
    // of the command and joined with hyphens in the expected status line.
    const e2e::Rows account = c.company.query("SELECT BANCO, SUCURSAL, CTA_BCO FROM CHQ WHERE N_CHEQUE = " + first);
    // The name has a space on purpose of coverage: the path must reach the file unbroken.
    const std::string chosen = c.output + "/pago positivo.csv";
    RegisterWindow w(c.open());
    w.show();
    select_cheque(&w, first);
    bool label_leads_to_file = false;
    WindowScript script;
    script.then(
        "pago_positivo",
        [&](QWidget* d) {
          auto* file = child<QLineEdit>(d, "archivo");
          QVERIFY(file->text().endsWith(".csv"));  // a name is offered
          // "Archivo:" is a label whose Alt+A goes to the file name, not a text with an ampersand.
          QTest::keyClick(d, Qt::Key_A, Qt::AltModifier);
          // Recorded here and checked after the dialog has closed, because a failed QVERIFY in the
          // step would return from the step only.
          label_leads_to_file = QApplication::focusWidget() == file;
          file->selectAll();
          type_text(file, QString::fromStdString(chosen));
          click(d, "aceptar");
        },
        [](QWidget* d) { return d->isActiveWindow(); });
    click(&w, "pago_positivo");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QVERIFY(label_leads_to_file);

    // The command's export of the same account, for comparison.
    const std::string by_command = c.output + "/por-comando.csv";
    // Run on the same database after the window's export, so both files describe the same cheques.
    const e2e::Outcome o = e2e::run_pgw52({"positive-pay", "--db", c.company.db(), "--bank", account[0][0], "--branch",
                                           account[0][1], "--account", account[0][2], "--output", by_command});
    QVERIFY2(o.status == 0, o.err.c_str());
    const std::string written = pgw52::test::read_file(chosen);
    QCOMPARE(written, pgw52::test::read_file(by_command));
    // Two files without the cheque would be equal as well, so its number must also be found in the
    // text.
    QVERIFY(written.find(first) != std::string::npos);
    // The register holds two cheques, yet the line counts 1: the export covers the account of the
    // selected cheque and names it.
    QCOMPARE(child<QLabel>(&w, "estado_linea")->text(),
             QString::fromStdString("Pago positivo de la cuenta " + account[0][0] + "-" + account[0][1] + "-" +
                                    account[0][2] + ": 1 cheque en " + chosen));
  }

  void theListedChequesAreCountedAndExportedAsTheCommandListsThem() {
    DesktopCompany c;
    post_two(c);
    RegisterWindow w(c.open());
    w.show();
    auto* totals = child<QLabel>(&w, "totales");
    // 2,134,568.00 is 1,900,000.00 for OP-0001 plus 234,568.00 for OP-0002. After the void below,
    // the first amount moves to "anulados" while the number of cheques stays 2.
    QCOMPARE(totals->text(), QString("2 cheques · emitidos: 2 por 2,134,568.00 · anulados: 0 por 0.00"));
    select_cheque(&w, cheque_of(c, "OP-0001"));
    WindowScript void_first;
    void_first.then("anular", give_reason("Firma equivocada"));
    click(&w, "anular");
    QVERIFY2(void_first.finished(), qPrintable(void_first.left()));
    QCOMPARE(totals->text(), QString("2 cheques · emitidos: 1 por 234,568.00 · anulados: 1 por 1,900,000.00"));
    screenshot(&w, "registro_totales");

    // What the filter leaves is what is counted and exported.
    auto* state = child<QComboBox>(&w, "estado");
    state->setCurrentIndex(state->findText("Emitidos"));
    // The void cheque is filtered out, so it leaves both the count and the "anulados" total, which
    // falls back to 0.00.
    QCOMPARE(totals->text(), QString("1 cheque · emitidos: 1 por 234,568.00 · anulados: 0 por 0.00"));
    // The dialog opens in the folder of the run's output; the clerk types a name there.
    const std::string chosen = c.output + "/emitidos de diciembre.csv";
    QString offered;
    WindowScript script;
    // Only a bare name is typed. The file is then looked for under c.output, which proves the
    // folder in which the dialog opened.
    script.then("elegir_csv", [&](QWidget* d) { offered = save_as(d, "emitidos de diciembre.csv"); });
    click(&w, "exportar");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QCOMPARE(offered, QString("registro-de-cheques.csv"));
    // The same condition put to the command: --state emitido matches the "Emitidos" filter, so its
    // standard output must equal the exported file.
    const e2e::Outcome listed =
        e2e::run_pgw52({"cheques", "--db", c.company.db(), "--format", "csv", "--state", "emitido"});
    QVERIFY2(listed.status == 0, listed.err.c_str());
    QCOMPARE(pgw52::test::read_file(chosen), listed.out);
    // Guards against two equal listings that both lack the cheque.
    QVERIFY(listed.out.find(cheque_of(c, "OP-0002")) != std::string::npos);
    QCOMPARE(child<QLabel>(&w, "estado_linea")->text(), QString::fromStdString("1 cheque exportado en " + chosen));

    // A folder that cannot take the file: one message, and no file of that name.
    const std::string nowhere = c.output + "/no-existe/cheques.csv";
    QString said;
    WindowScript refused;
    // Two windows this time: the file dialog accepts a name in a folder that does not exist, and
    // the failed write is then reported in one message.
    refused.then("elegir_csv", [&](QWidget* d) { save_as(d, "no-existe/cheques.csv"); })
        .then("aviso", [&](QWidget* box) {
          said = static_cast<QMessageBox*>(box)->text();
          QTest::keyClick(box, Qt::Key_Return);
        });
    click(&w, "exportar");
    QVERIFY2(refused.finished(), qPrintable(refused.left()));
    // Only the start is compared, because the reason after the colon is worded elsewhere.
    QVERIFY2(said.startsWith(QString::fromStdString("No se pudo escribir " + nowhere + ": ")), qPrintable(said));
    QVERIFY(!std::filesystem::exists(nowhere));
  }

  void paidItemsOfTheBankShowThePaidDateAndLeaveTheUnpaid() {
    DesktopCompany c;
    post_two(c);
    const std::string first = cheque_of(c, "OP-0001"), second = cheque_of(c, "OP-0002");
    // The amount is fetched with the account so that the bank's file below carries exactly the
    // value in the register.
    const e2e::Rows account =
        c.company.query("SELECT BANCO, SUCURSAL, CTA_BCO, VALOR FROM CHQ WHERE N_CHEQUE = " + first);
    const std::string paid = c.output + "/pagados.csv";
    // A header line and one paid item, with the CRLF line ends usual in CSV files. The second
    // cheque is left out on purpose, so that it must stay unpaid.
    e2e::write_text(paid, "cheque_number,paid_date,amount\r\n" + first + ",2026-12-28," + account[0][3] + "\r\n");
    RegisterWindow w(c.open());
    w.show();
    // The selection decides which account the dialog proposes, as its first check shows.
    select_cheque(&w, first);
    WindowScript script;
    script.then("pagados_banco", [&](QWidget* d) {
      QCOMPARE(child<QComboBox>(d, "cuenta_pagados")->currentText(),
               QString::fromStdString(account[0][0] + "-" + account[0][1] + "-" + account[0][2]));
      type_text(child<QLineEdit>(d, "archivo"), QString::fromStdString(paid));
      click(d, "aceptar");
    });
    click(&w, "pagados_banco");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    // One line in the file gives one paid cheque; nothing was registered before, and the amount
    // agrees, so the other two counts are 0.
    QCOMPARE(child<QLabel>(&w, "estado_linea")->text(),
             QString("Pagados importados: 1 cobrados, 0 ya registrados, 0 excepciones"));
    QCOMPARE(cell(&w, first, RegisterWindow::State), QString("cobrado"));
    QCOMPARE(cell(&w, first, RegisterWindow::PaidDate), day("2026-12-28"));
    // An empty date for the cheque that the bank did not list; the filter check further down
    // confirms that it is still in the table.
    QCOMPARE(cell(&w, second, RegisterWindow::PaidDate), QString());

    auto* state = child<QComboBox>(&w, "estado");
    state->setCurrentIndex(state->findText("Sin cobrar"));
    // The paid cheque leaves the "Sin cobrar" list and the other one stays in it.
    QCOMPARE(row_of(&w, first), -1);
    QVERIFY(row_of(&w, second) >= 0);
    state->setCurrentIndex(state->findText("Vencidos"));  // 180 days by default
    QCOMPARE(child<QTableWidget>(&w, "cheques")->rowCount(), 0);
  }
};

QTEST_MAIN(DesktopRegister)
#include "register_test.moc"
