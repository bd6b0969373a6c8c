// The desktop speaks one language: its own words and Qt's (the buttons of
// message boxes) in Spanish by default, in English under an English locale;
// in either, no two places of the main window answer the same Alt letter.
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMultiMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <libintl.h>
#include <stdlib.h>

#include "desktop_fixture.hpp"
#include "device_dialog.hpp"
#include "platform/messages.hpp"
#include "register_window.hpp"
#include "selection_window.hpp"
#include "summary_dialog.hpp"
#include "texts.hpp"

using namespace pgw52;
using namespace pgw52::desktop;
using namespace pgw52::desktop::test;

namespace {

// The messages in the language the environment asks for, from the build's catalogues.
void speak(const char* language) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  // Without a language the variable is removed, not left alone, so that neither the caller's
  // environment nor an earlier speak("en") in the same process decides the words of the default
  // case.
  if (language)
    ::setenv("LANGUAGE", language, 1);
  else
    ::unsetenv("LANGUAGE");
  start_messages();
  // Bound after start_messages() so that this directory is the last one set for the domain and the
  // lookups go to the build's catalogues.
  bindtextdomain("pgw52", PGW52_CATALOGUES);
}

// Gathers the texts as the widgets store them, ampersands included, so expected strings must carry
// them too ("&Copias:"). findChildren goes down the whole tree, which also reaches buttons nested
// in a button box; radio buttons count as buttons.
QStringList texts_of(const QDialog& d) {
  QStringList texts{d.windowTitle()};
  for (const QAbstractButton* b : d.findChildren<QAbstractButton*>()) texts << b->text();
  for (const QLabel* l : d.findChildren<QLabel*>()) texts << l->text();
  return texts;
}

// The titles are the texts of the bar's own actions, in bar order and with their ampersands; the
// entries inside each menu are not included.
QStringList menu_titles(const SelectionWindow& w) {
  QStringList titles;
  for (const QAction* a : w.menuBar()->actions()) titles << a->text();
  return titles;
}

// The Alt letter of every menu title, button and labelled field of a window,
// with the text it comes from: a letter twice is a key that reaches only one
// of them.
QMultiMap<QChar, QString> alt_letters(const QWidget& w, QStringList texts) {
  // The caller passes the menu titles in because they are actions, which a search for button
  // widgets does not find.
  for (const QAbstractButton* b : w.findChildren<QAbstractButton*>()) texts << b->text();
  // A label answers an Alt letter only through its buddy, the field that gets the focus; an
  // ampersand in any other label is plain text.
  for (const QLabel* l : w.findChildren<QLabel*>())
    if (l->buddy()) texts << l->text();
  QMultiMap<QChar, QString> letters;
  for (const QString& t : texts) {
    // A doubled ampersand stands for a printed one and is no shortcut. Two spaces replace it, not
    // one, so that positions in the copy stay valid in t: in "A && &B" the copy has its first
    // ampersand at 5, and t.at(6) is the B.
    const qsizetype amp = QString(t).replace("&&", "  ").indexOf('&');
    // An ampersand at the very end has no letter after it and is skipped. Lower case makes "&A"
    // and "&a" the same key, as they are on the keyboard.
    if (amp >= 0 && amp + 1 < t.size()) letters.insert(t.at(amp + 1).toLower(), t);
  }
  return letters;
}

bool each_alt_letter_once(const QMultiMap<QChar, QString>& letters) {
  // Fewer than ten letters means the search missed the widgets, and a nearly empty map would pass
  // the duplicate check without proving anything.
  if (letters.size() < 10) {
    qWarning("only %d Alt letters found", int(letters.size()));
    return false;
  }
  bool once = true;
  // The loop goes on after a clash, so one failed run lists every repeated letter with the texts
  // that share it.
  for (const QChar key : letters.uniqueKeys())
    if (letters.count(key) > 1) {
      qWarning("Alt+%s: %s", qPrintable(QString(key)), qPrintable(letters.values(key).join(" | ")));
      once = false;
    }
  return once;
}

// A run of two orders: one printed, one posted whose check did not reach the printer.
RunReport two_order_run() {
  // Built by hand, so no database or printer is involved. Outcome i belongs to selection i, and
  // the amounts differ (1500 and 200) so that a total which wrongly counted the unprinted order
  // would show 1,700.00 instead of 1,500.00.
  RunReport report;
  report.completed = true;
  report.destination = "Impresora";
  report.selection = {PendingOrder{"N", "1", "", "PAPELERIA", "2026-12-22", 1500, "", "", 0},
                      PendingOrder{"N", "2", "", "FERRETERIA", "2026-12-22", 200, "", "", 0}};
  report.outcome.orders.resize(2);
  for (std::size_t i = 0; i < 2; ++i) {
    OrderOutcome& o = report.outcome.orders[i];
    o.kind = report.selection[i].kind;
    o.cns = report.selection[i].cns;
    o.committed = true;
    o.amount = report.selection[i].amount;
  }
  report.outcome.orders[0].state = OrderState::Printed;
  report.outcome.orders[1].state = OrderState::NotPrinted;
  return report;
}

}  // namespace

// Qt Test runs initTestCase first and then each private slot as a test of its own, in the order of
// declaration.
class DesktopLanguage : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepare_test_process(); }

  void the_device_choice_speaks_the_users_language() {
    struct Case {
      const char* language;
      QStringList said, not_said;
    } cases[] = {
        {nullptr, {"Aceptar", "Cancelar", "&Copias:", "&Impresora: vista previa y luego la impresora elegida"}, {"OK"}},
        {"en", {"OK", "&Impresora: preview, then the chosen printer"}, {"Aceptar", "Cancelar"}},
    };
    for (const Case& c : cases) {
      speak(c.language);
      // Built after speak(), because qtr() looks the title up at the moment of the call; a dialog
      // made earlier would keep the previous language.
      DeviceDialog d(qtr("Dispositivo de salida"), {"Impresora", "MetaFile"}, 1, "", nullptr);
      const QStringList texts = texts_of(d);
      QCOMPARE(d.windowTitle(), c.language ? QString("Output device") : QString("Dispositivo de salida"));
      // The list search compares whole strings, so "OK" must be the complete text of a widget and
      // is not found inside a longer word.
      for (const QString& s : c.said) QVERIFY2(texts.contains(s), qPrintable(s + " not in: " + texts.join(" | ")));
      for (const QString& s : c.not_said) QVERIFY2(!texts.contains(s), qPrintable(s + " in: " + texts.join(" | ")));
    }
  }

  // The menu bar, the register and the run's summary say the words of the
  // language asked for, none of the other.
  void the_windows_speak_the_users_language() {
    struct Case {
      const char* language;
      QStringList menus;
      QString register_item, register_title, export_button, issued, summary_totals, summary_printed;
    } cases[] = {
        {nullptr,
         {"&Archivo", "Reg&istro", "A&yuda"},
         "Registro de &cheques…",
         "Registro de cheques",
         "E&xportar CSV…",
         "emitidos:",
         "Destino: Impresora — impresas: 1 · fallidas: 0 · no alcanzadas: 0 · sin imprimir: 1",
         "Cheques impresos: 1 · Total impreso: 1,500.00"},
        {"en",
         {"F&ile", "Regis&ter", "H&elp"},
         "&Cheque register…",
         "Cheque register",
         "E&xport CSV…",
         "issued:",
         "Destination: Impresora — printed: 1 · failed: 0 · not reached: 0 · not printed: 1",
         "Cheques printed: 1 · Total printed: 1,500.00"},
    };
    // Company, session and run are shared by both languages: the data stays the same and only the
    // words may differ. That is why "Impresora", a value in the report, stays Spanish in the
    // English totals.
    DesktopCompany c;
    DeskSession& session = c.open();
    const RunReport run = two_order_run();
    for (const Case& k : cases) {
      speak(k.language);
      // The register and the summary below get this window as parent. Being declared later they
      // are destroyed first, so the parent never deletes an object that lives on the stack.
      SelectionWindow w(session);
      QCOMPARE(menu_titles(w), k.menus);
      QCOMPARE(child<QAction>(&w, "abrir_registro")->text(), k.register_item);
      QVERIFY(each_alt_letter_once(alt_letters(w, menu_titles(w))));

      RegisterWindow r(session, &w);
      QCOMPARE(r.windowTitle(), k.register_title);
      QCOMPARE(child<QPushButton>(&r, "exportar")->text(), k.export_button);
      const QString totals = child<QLabel>(&r, "totales")->text();
      // Only the word is looked for, since the label also carries counts and amounts that depend
      // on the company's data.
      QVERIFY2(totals.contains(k.issued), qPrintable(totals));
      // No menu titles are passed here, so the register's own buttons and labelled fields must
      // supply the ten letters.
      QVERIFY(each_alt_letter_once(alt_letters(r, {})));

      SummaryDialog s(run, &w);
      QCOMPARE(child<QLabel>(&s, "totales")->text(), k.summary_totals);
      QCOMPARE(child<QLabel>(&s, "total_impreso")->text(), k.summary_printed);
    }
  }

  void qts_own_buttons_say_aceptar_in_spanish() {
    const QString path = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt's translations are a separate package on some systems; without the file the test has
    // nothing to check and is skipped, not failed.
    if (!QDir(path).exists("qtbase_es.qm")) QSKIP("Qt's Spanish words are not installed (qt6-translations-l10n)");
    speak(nullptr);
    // The translator must outlive the box, and it is installed before the box is made so that the
    // buttons get their Spanish texts.
    QTranslator words;
    QVERIFY(install_qt_words(words));
    QMessageBox box(QMessageBox::Critical, "pgw52", "prueba", QMessageBox::Ok | QMessageBox::Cancel);
    // The ampersand is removed because the Alt letter in Qt's own translation is Qt's choice; only
    // the word is compared.
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove('&'), QString("Aceptar"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), QString("Cancelar"));
    QApplication::removeTranslator(&words);
  }
};

// The macro supplies main() with a QApplication. The .moc include is needed because the Q_OBJECT
// class is declared in a .cpp file, so its generated code has to be compiled with it.
QTEST_MAIN(DesktopLanguage)
#include "language_test.moc"
