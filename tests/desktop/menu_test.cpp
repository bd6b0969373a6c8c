// The main window as a desktop program, driven like a clerk: its menu bar
// (Archivo, Registro, Ayuda), Ctrl+Q, "Cerrar sesión" back to the login, and
// Esc closing dialogs but never the main window.
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include "desktop_fixture.hpp"
#include "selection_window.hpp"
#include "session_loop.hpp"

using namespace pgw52;
using namespace pgw52::desktop;
using namespace pgw52::desktop::test;

namespace {

// Opens the menu of the menu bar with a click on its title, then clicks the item.
void choose_in_menu(SelectionWindow& w, const char* menu_name, const char* item) {
  // Goes through real mouse events, not action->trigger(), so a title or item that cannot be
  // clicked makes the test fail. Both geometries are relative to the widget that receives the
  // click: the bar first, then the menu.
  auto* menu = child<QMenu>(&w, menu_name);
  QMenuBar* bar = w.menuBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  // The wait is needed before asking for item positions in the popup. qFatal ends the whole
  // process, since a QVERIFY here would only return from this helper and let the test go on.
  if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) qFatal("the menu %s did not open", menu_name);
  auto* action = menu->findChild<QAction*>(item);
  if (!action) qFatal("no %s in %s", item, menu_name);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

}  // namespace

// The tests either drive one SelectionWindow directly or let run_sessions() open the login and the
// main window. In both cases a WindowScript, filled beforehand, answers the windows that come up.
class DesktopMenu : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepare_test_process(); }
  // Runs before each test function and each data row, so settings saved by one test cannot change
  // the next.
  void init() { forget_settings(); }

  void escLeavesTheMainWindowAndCtrlQQuits() {
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    // Shortcuts are delivered only in the active window, so Ctrl+Q sent before this point could be
    // lost.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QTest::keySequence(&w, QKeySequence("Ctrl+Q"));
    QVERIFY(!w.isVisible());
    QVERIFY(!w.logged_out());  // the program ends, no new login
  }

  // Qt Test calls this slot first and then runs the test of the same name once per row. The column
  // name must match the QFETCH there.
  void closingTheSessionAsksForTheUserAgain_data() {
    QTest::addColumn<bool>("log_out");
    QTest::newRow("Cerrar sesión, then Cancel at the login") << true;
    QTest::newRow("Salir") << false;
  }

  void closingTheSessionAsksForTheUserAgain() {
    QFETCH(bool, log_out);
    DesktopCompany c;
    // The session is made from the settings and not with c.open(), because run_sessions() must
    // show the login itself here.
    DeskSession session(read_settings(c.config, ""));
    int logins = 0;
    WindowScript script;
    // All steps are queued before run_sessions(), which comes back only when the program would
    // end; nothing could be added in between.
    script.then("ingreso", [&](QWidget* d) {
      ++logins;
      auto* user = child<QComboBox>(d, "usuario");
      user->setCurrentIndex(user->findText("tesorero"));
      // findText gives -1 for an unknown user, and setting that index leaves the box without a
      // choice, which this line catches.
      QVERIFY(user->currentIndex() >= 0);
      QTest::keyClick(d, Qt::Key_Return);
    });
    if (log_out) {
      script.then(
          "seleccion",
          [](QWidget* w) { choose_in_menu(*static_cast<SelectionWindow*>(w), "menu_archivo", "cerrar_sesion"); },
          [](QWidget* w) { return w->isActiveWindow(); });
      script.then("ingreso", [&](QWidget* d) {
        ++logins;
        QTest::keyClick(d, Qt::Key_Escape);
      });
    } else {
      script.then(
          "seleccion", [](QWidget* w) { QTest::keySequence(w, QKeySequence("Ctrl+Q")); },
          [](QWidget* w) { return w->isActiveWindow(); });
    }
    const int status = run_sessions(session);
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QCOMPARE(status, 0);
    // With log_out true the path is login, main window, "cerrar_sesion", second login, Esc: two
    // logins. With Ctrl+Q the first login is the only one. Both end with status 0.
    QCOMPARE(logins, log_out ? 2 : 1);
    // Esc at the second login leaves the first user in the session.
    QCOMPARE(session.user(), std::string("tesorero"));
  }

  void cancelAtTheFirstLoginEndsTheProgramWithOne() {
    DesktopCompany c;
    DeskSession session(read_settings(c.config, ""));
    WindowScript script;
    script.then("ingreso", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Esc gives 1 here because nobody ever entered, while the same key at a later login gives 0 in
    // the test above.
    QCOMPARE(run_sessions(session), 1);
    QVERIFY2(script.finished(), qPrintable(script.left()));
  }

  void theRegisterFromItsMenuClosesWithEsc() {
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    bool opened = false;
    WindowScript script;
    script.then("registro", [&](QWidget* d) {
      opened = true;
      QTest::keyClick(d, Qt::Key_Escape);
    });
    choose_in_menu(w, "menu_registro", "abrir_registro");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    // The flag shows that the window did come up; without it, the check that it is gone would also
    // hold for a window that never opened.
    QVERIFY(opened);
    QVERIFY(!shown_window("registro"));
    QVERIFY(w.isVisible());
  }

  void aboutNamesTheVersionAndTheLicence() {
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QString text;
    WindowScript script;
    script.then("acerca", [&](QWidget* box) {
      // Copied out while the box exists and compared after it closes. A failed check inside the
      // lambda would only leave the lambda.
      text = static_cast<QMessageBox*>(box)->text();
      screenshot(box, "acerca");
      QTest::keyClick(box, Qt::Key_Escape);
    });
    choose_in_menu(w, "menu_ayuda", "acerca_de");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QVERIFY2(text.contains("pgw52-escritorio " PGW52_VERSION), qPrintable(text));
    QVERIFY2(text.contains("Licencia: GPL-3.0-or-later (GNU General Public License, versión 3 o posterior)"),
             qPrintable(text));
    QVERIFY(w.isVisible());
  }

  void theManualOpensTheReadmeOrSaysWhyNot() {
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QList<QUrl> opened;
    // Replaces the opener, so no viewer is started during the test and the address can be
    // recorded. The returned true stands for "a program took it".
    w.open_url = [&](const QUrl& url) {
      opened << url;
      return true;
    };
    QTest::keyClick(&w, Qt::Key_F1);
    // Comparing whole lists also proves that F1 asks for the manual exactly once.
    QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(PGW52_SOURCE_DIR "/README.md")}));  // the tree the test runs from

    // No program to open it: one message, and the main window stays.
    w.open_url = [](const QUrl&) { return false; };
    QString said;
    WindowScript script;
    script.then("sin_manual", [&](QWidget* box) {
      said = static_cast<QMessageBox*>(box)->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    // The same command is now reached through the menu, so both ways to the manual are exercised.
    choose_in_menu(w, "menu_ayuda", "manual");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QCOMPARE(said,
             "Ningún programa abrió el manual " PGW52_SOURCE_DIR "/README.md. En una terminal: man pgw52-escritorio");
    QVERIFY(w.isVisible());
  }
};

QTEST_MAIN(DesktopMenu)
#include "menu_test.moc"
