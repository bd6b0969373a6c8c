// What the desktop tests share: the sample company in a real SQLite file with
// a configuration file naming it, a session admitted as the sample user, a
// script that plays the user at the windows that come up while the code under
// test waits in them, and screenshots of those windows.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

#include "app/sample_company.hpp"
#include "desk_session.hpp"
#include "selection_window.hpp"
#include "support/cups_server.hpp"

namespace pgw52::desktop::test {

// Settings in a folder of the test, the names the program uses, CUPS_SERVER at
// a socket where no print server listens; call from initTestCase.
void prepare_test_process();
// Empties the remembered window state; call from init.
void forget_settings();

class DesktopCompany {
 public:
  DesktopCompany();  // sample company and configuration file; no session yet
  // Opens the session of the configuration file with the sample user admitted.
  DeskSession& open();

  e2e::SampleCompany company;
  std::string output;  // folder of the run's output files
  std::string config;  // the configuration file
  std::unique_ptr<DeskSession> session;
};

// Steps of a user: each waits for a visible window of its object name (and,
// when given, for `ready` to hold on it) and then acts on it. The script
// checks on every pass of the event loop, so it acts inside the modal loops
// and the progress window's redraws of the code under test. A step that does
// not come within a minute rejects the window in the way and is reported.
class WindowScript final : public QObject {
  Q_OBJECT

 public:
  using Act = std::function<void(QWidget*)>;
  using Ready = std::function<bool(QWidget*)>;

  WindowScript();
  WindowScript& then(const QString& window, Act act, Ready ready = {});
  bool finished() const { return steps_.empty() && !stuck_; }
  QString left() const;  // what did not happen, for the failure message

 private:
  void tick();

  struct Step {
    QString window;
    Act act;
    Ready ready;
  };
  std::deque<Step> steps_;
  QTimer timer_;
  qint64 waited_since_ = 0;
  bool stuck_ = false;
  QString stuck_at_;
};

// A visible top-level window of that object name, else nullptr.
QWidget* shown_window(const QString& name);
// The child of that object name, failing the test when it is not there.
template <typename W>
W* child(QWidget* window, const char* name) {
  W* w = window->findChild<W*>(name);
  if (!w) qFatal("no %s in %s", name, qPrintable(window->objectName()));
  return w;
}
// A mouse click on the child button of that name.
void click(QWidget* window, const char* button);
// The same click, made once the current step has returned (for a click that opens a window of its own).
void click_later(QWidget* window, const char* button);
// A step that clicks the button of that name.
WindowScript::Act press(const char* button);
// The device dialog answered with a destination (and `more` done before its OK).
WindowScript::Act choose(const char* destination, const std::function<void(QWidget*)>& more = {});
// Checks or unchecks an order as a clerk does from the keyboard: a click on its
// row, then Space.
void check_order(SelectionWindow& w, const QString& cns);
// The same with a click on the order's check box.
void click_check_box(SelectionWindow& w, const QString& cns);
// Types the text key by key, accents included.
void type_text(QWidget* w, const QString& text);
// Saves a picture of the window as NAME.png in the screenshot folder.
void screenshot(QWidget* window, const QString& name);

}  // namespace pgw52::desktop::test

// In initTestCase: skips the test program, saying why, when the test print
// server cannot start; else points the program's printing at it.
#define PGW52_DESKTOP_NEED_CUPS()                                                                                \
  do {                                                                                                           \
    pgw52::test::CupsServer& cups_ = pgw52::test::CupsServer::shared();                                          \
    if (!cups_.running()) QSKIP(qPrintable("no test print server: " + QString::fromStdString(cups_.why_not()))); \
    cups_.point_here();                                                                                          \
  } while (false)
