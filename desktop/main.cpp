// pgw52-escritorio: the check run's desktop for treasury clerks.
//   pgw52-escritorio [--config FILE] [--db FILE]
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>
#include <QTranslator>

#include <iostream>

#include "desk_session.hpp"
#include "login_dialog.hpp"
#include "platform/messages.hpp"
#include "selection_window.hpp"
#include "texts.hpp"

using namespace pgw52;
using namespace pgw52::desktop;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  start_messages();
  QTranslator qt_words;
  install_qt_words(qt_words);
  QApplication::setOrganizationName("pgw52");
  QApplication::setApplicationName("pgw52-escritorio");

  QCommandLineParser parser;
  parser.setApplicationDescription(from_utf8(pgw52::tr("Pago de órdenes con cheque")));
  parser.addHelpOption();
  const QCommandLineOption config(
      {"c", "config"}, from_utf8(pgw52::tr("Archivo de configuración TOML (las claves de pgw52 run).")), "FILE");
  const QCommandLineOption db("db", from_utf8(pgw52::tr("Base de datos: archivo SQLite o URI postgresql://.")), "FILE");
  parser.addOption(config);
  parser.addOption(db);
  parser.process(app);

  std::unique_ptr<DeskSession> session;
  try {
    std::string config_path = parser.value(config).toStdString();
    if (config_path.empty() && QFileInfo::exists(QString::fromStdString(default_config_path())))
      config_path = default_config_path();
    session = std::make_unique<DeskSession>(read_settings(config_path, parser.value(db).toStdString()));
    session->set_config_file(config_path);
  } catch (const app::UsageError& e) {
    std::cerr << "pgw52-escritorio: " << e.message << "\n";
    QMessageBox::critical(nullptr, "pgw52-escritorio", from_utf8(e.message));
    return 2;
  } catch (const DatabaseFault& e) {
    std::cerr << "pgw52-escritorio: " << e.what() << "\n";
    QMessageBox::critical(nullptr, "pgw52-escritorio", from_utf8(e.what()));
    return 3;
  }

  LoginDialog login(*session);
  if (login.exec() != QDialog::Accepted) return 1;
  SelectionWindow window(*session);
  window.show();
  return QApplication::exec();
}
