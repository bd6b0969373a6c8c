// The desktop speaks one language: its own words and Qt's (the buttons of
// message boxes) in Spanish by default, in English under an English locale.
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <libintl.h>
#include <stdlib.h>

#include "device_dialog.hpp"
#include "platform/messages.hpp"
#include "texts.hpp"

using namespace pgw52;
using namespace pgw52::desktop;

namespace {

// The messages in the language the environment asks for, from the build's catalogues.
void speak(const char* language) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  if (language)
    ::setenv("LANGUAGE", language, 1);
  else
    ::unsetenv("LANGUAGE");
  start_messages();
  bindtextdomain("pgw52", PGW52_CATALOGUES);
}

QStringList texts_of(const QDialog& d) {
  QStringList texts{d.windowTitle()};
  for (const QAbstractButton* b : d.findChildren<QAbstractButton*>()) texts << b->text();
  for (const QLabel* l : d.findChildren<QLabel*>()) texts << l->text();
  return texts;
}

}  // namespace

class DesktopLanguage : public QObject {
  Q_OBJECT

 private slots:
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
      DeviceDialog d(qtr("Dispositivo de salida"), {"Impresora", "MetaFile"}, 1, "", nullptr);
      const QStringList texts = texts_of(d);
      QCOMPARE(d.windowTitle(), c.language ? QString("Output device") : QString("Dispositivo de salida"));
      for (const QString& s : c.said) QVERIFY2(texts.contains(s), qPrintable(s + " not in: " + texts.join(" | ")));
      for (const QString& s : c.not_said) QVERIFY2(!texts.contains(s), qPrintable(s + " in: " + texts.join(" | ")));
    }
  }

  void qts_own_buttons_say_aceptar_in_spanish() {
    const QString path = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QDir(path).exists("qtbase_es.qm")) QSKIP("Qt's Spanish words are not installed (qt6-translations-l10n)");
    speak(nullptr);
    QTranslator words;
    QVERIFY(install_qt_words(words));
    QMessageBox box(QMessageBox::Critical, "pgw52", "prueba", QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove('&'), QString("Aceptar"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), QString("Cancelar"));
    QApplication::removeTranslator(&words);
  }
};

QTEST_MAIN(DesktopLanguage)
#include "language_test.moc"
