// pgw52-escritorio: the check run's desktop for treasury clerks.
//   pgw52-escritorio [--config FILE] [--db FILE]
//   pgw52-escritorio --version | --help      (no display needed)
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstring>
#include <iostream>

#include "desk_session.hpp"
#include "platform/messages.hpp"
#include "services/platform_fault.hpp"
#include "session_loop.hpp"
#include "texts.hpp"

using namespace pgw52;
using namespace pgw52::desktop;

namespace {

// The texts pass through qtr while an Options is constructed, so both users of it build it after
// start_messages.
struct Options {
  QCommandLineOption help{{"h", "help"}, qtr("Muestra esta ayuda y termina.")};
  QCommandLineOption version{{"v", "version"}, qtr("Muestra la versión del programa y termina.")};
  QCommandLineOption config{
      {"c", "config"}, qtr("Archivo de configuración TOML (las claves de pgw52 run)."), qtr("ARCHIVO")};
  QCommandLineOption db{"db", qtr("Base de datos: archivo SQLite o URI postgresql://."), qtr("ARCHIVO")};
};

// A QSettings made without arguments finds its store by the organization and application names, so
// they must be set before a dialog reads its remembered choices.
void name_the_program() {
  QCoreApplication::setOrganizationName("pgw52");
  QCoreApplication::setApplicationName("pgw52-escritorio");
  QCoreApplication::setApplicationVersion(PGW52_VERSION);
}

void describe(QCommandLineParser& parser, const Options& o) {
  parser.setApplicationDescription(qtr("Pago de órdenes con cheque: el escritorio de la corrida de cheques de pgw52."));
  parser.addOptions({o.help, o.version, o.config, o.db});
}

// --version and --help answer on standard output without opening a window, so
// that they work where there is no display (a package check, a terminal over ssh).
bool asks_for_text(int argc, char** argv) {
  // The raw arguments are compared because the kind of application object has to be chosen before
  // a parser can read them.
  for (int i = 1; i < argc; ++i)
    for (const char* o : {"-h", "--help", "-v", "--version"})
      if (std::strcmp(argv[i], o) == 0) return true;
  return false;
}

int answer_text(int argc, char** argv) {
  // QApplication would need a display as soon as it is constructed; QCoreApplication does not.
  QCoreApplication core(argc, argv);
  start_messages();
  QTranslator qt_words;  // the parser's own words ("Usage:", "Options:")
  install_qt_words(qt_words);
  name_the_program();
  QCommandLineParser parser;
  const Options o;
  describe(parser, o);
  if (!parser.parse(QCoreApplication::arguments())) {
    std::cerr << "pgw52-escritorio: " << parser.errorText().toStdString() << "\n";
    return 2;
  }
  // Tested before the help, so the version is what is printed when both options are given.
  if (parser.isSet(o.version)) {
    std::cout << "pgw52-escritorio " << PGW52_VERSION << "\n";
    return 0;
  }
  std::cout << parser.helpText().toStdString();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (asks_for_text(argc, argv)) return answer_text(argc, argv);

  QApplication app(argc, argv);
  start_messages();
  // Qt keeps only a pointer to an installed translator, so this one has to live until main
  // returns.
  QTranslator qt_words;
  install_qt_words(qt_words);
  name_the_program();
  QApplication::setDesktopFileName("pgw52-escritorio");

  QCommandLineParser parser;
  const Options o;
  describe(parser, o);
  if (!parser.parse(QApplication::arguments())) {
    // Written to standard error for a terminal and shown in a box for a start from the desktop,
    // where that output may go unseen.
    std::cerr << "pgw52-escritorio: " << parser.errorText().toStdString() << "\n";
    QMessageBox::critical(nullptr, "pgw52-escritorio", parser.errorText());
    return 2;
  }

  std::unique_ptr<DeskSession> session;
  try {
    std::string config_path = parser.value(o.config).toStdString();
    // The default file is used only if it exists, while a file named with --config is passed on
    // unchecked. With neither, the path stays "" and the database has to come from --db, or
    // read_settings throws.
    if (config_path.empty() && QFileInfo::exists(QString::fromStdString(default_config_path())))
      config_path = default_config_path();
    // The constructor opens the database, so its failures reach the handlers below too: exit code
    // 2 for a UsageError, 3 for a DatabaseFault.
    session = std::make_unique<DeskSession>(read_settings(config_path, parser.value(o.db).toStdString()));
    session->set_config_file(config_path);
  } catch (const config::UsageError& e) {
    std::cerr << "pgw52-escritorio: " << e.message << "\n";
    QMessageBox::critical(nullptr, "pgw52-escritorio", from_utf8(e.message));
    return 2;
  } catch (const DatabaseFault& e) {
    std::cerr << "pgw52-escritorio: " << e.what() << "\n";
    QMessageBox::critical(nullptr, "pgw52-escritorio", from_utf8(e.what()));
    return 3;
  }

  // The session can still be unconnected here, when a PostgreSQL role waits for its password.
  return run_sessions(*session);
}
