/*
 * Sets up the sample company with its configuration file and session, and plays the user at the
 * windows with mouse and key events. A test makes its DesktopCompany, opens the session, queues
 * the answers in a WindowScript and then makes the click that opens the windows; a timer carries
 * the script through them while that click is still waiting. Windows and controls are found by
 * object name, and a missing control or order ends the program through qFatal.
 */
#include "desktop_fixture.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace pgw52::desktop::test {
namespace fs = std::filesystem;

void prepare_test_process() {
  // QSettings() takes its location from these two names, so they are set before one is made;
  // forget_settings clears under the same names.
  QApplication::setOrganizationName("pgw52");
  QApplication::setApplicationName("pgw52-escritorio-pruebas");
  QStandardPaths::setTestModeEnabled(true);
  const std::string nowhere = (fs::temp_directory_path() / "pgw52-sin-servidor-de-impresoras.sock").string();
  ::setenv("CUPS_SERVER", nowhere.c_str(), 1);
}

void forget_settings() { QSettings().clear(); }

// company is the first member and session the last, so the session is destroyed before the company
// it works on.
DesktopCompany::DesktopCompany() {
  output = (company.folder() / "salida").string();
  fs::create_directories(output);
  config = (company.folder() / "pgw52.toml").string();
  e2e::write_text(config, "db = \"" + company.db() + "\"\n" +
                              "application = \"TESORERIA\"\n"
                              "company = \"EMP01\"\n"
                              "tmpfile = \"" +
                              output + "/cheques\"\n");
}

DeskSession& DesktopCompany::open() {
  // Reads the file now, so a test changes it before this call. A second call replaces the session,
  // and references to the earlier one dangle.
  session = std::make_unique<DeskSession>(read_settings(config, ""));
  session->set_config_file(config);
  Printer none;
  struct Silent final : UserInterface {
    void message(std::string_view text, std::string_view, int) override {
      qFatal("refused: %s", std::string(text).c_str());
    }
    std::optional<std::string> choose(std::string_view, const std::vector<std::string>&) override { return {}; }
    std::optional<bool> confirm(std::string_view) override { return {}; }
    bool interactive() const override { return false; }
  } ui;
  if (!session->admit("tesorero", ui)) qFatal("the sample user was not admitted");
  return *session;
}

WindowScript::WindowScript() {
  connect(&timer_, &QTimer::timeout, this, &WindowScript::tick);
  timer_.start(0);
  waited_since_ = QDateTime::currentMSecsSinceEpoch();
}

WindowScript& WindowScript::then(const QString& window, Act act, Ready ready) {
  steps_.push_back({window, std::move(act), std::move(ready)});
  return *this;
}

QString WindowScript::left() const {
  QStringList names;
  if (stuck_) names << "stuck at " + stuck_at_;
  for (const Step& s : steps_) names << s.window;
  return names.join(", ");
}

void WindowScript::tick() {
  if (steps_.empty()) return;
  Step& step = steps_.front();
  QWidget* w = shown_window(step.window);
  if (w && (!step.ready || step.ready(w))) {
    // The step leaves the queue before its action runs, so an event loop turned by the action
    // cannot take it a second time. After pop_front the reference `step` is dangling and must not
    // be used.
    Step now = std::move(step);
    steps_.pop_front();
    waited_since_ = QDateTime::currentMSecsSinceEpoch();
    now.act(w);
    return;
  }
  // The minute counts from the previous step, or from the making of the script for the first one.
  if (QDateTime::currentMSecsSinceEpoch() - waited_since_ < 60000) return;
  // The expected window never came: let the code under test go on.
  stuck_ = true;
  stuck_at_ = step.window;
  steps_.clear();
  // Ends the modal loop, so that the click waiting in it returns and the test can fail on
  // finished().
  if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
}

QWidget* shown_window(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == name) return w;
  return nullptr;
}

void click(QWidget* window, const char* button) {
  QTest::mouseClick(child<QAbstractButton>(window, button), Qt::LeftButton);
}

WindowScript::Act press(const char* button) {
  return [button](QWidget* w) { click(w, button); };
}

WindowScript::Act choose(const char* destination, const std::function<void(QWidget*)>& more) {
  // The lambda keeps the pointer and not the text of `destination`, so a string literal is the
  // fitting argument; `more` is copied.
  return [destination, more](QWidget* d) {
    click(d, destination);
    if (more) more(d);
    click(d, "aceptar");
  };
}

void click_later(QWidget* window, const char* button) {
  QAbstractButton* b = child<QAbstractButton>(window, button);
  // A direct click that opens a modal window would not return until that window closes, and would
  // hold tick inside its step. With b as context the click is dropped if the button is destroyed
  // first.
  QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
}

namespace {

QModelIndex order_cell(QTableView* table, const QString& cns, int column) {
  for (int r = 0; r < table->model()->rowCount(); ++r)
    if (table->model()->index(r, PendingModel::Order).data().toString() == cns) return table->model()->index(r, column);
  qFatal("no order %s in the table", qPrintable(cns));
}

}  // namespace

void check_order(SelectionWindow& w, const QString& cns) {
  auto* table = child<QTableView>(&w, "ordenes");
  // The click goes to the supplier column, because on the check box it would already toggle the
  // order and Space would toggle it back.
  const QRect cell = table->visualRect(order_cell(table, cns, PendingModel::Supplier));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::keyClick(table, Qt::Key_Space);
}

void click_check_box(SelectionWindow& w, const QString& cns) {
  auto* table = child<QTableView>(&w, "ordenes");
  const QModelIndex cell = order_cell(table, cns, PendingModel::Check);
  QStyleOptionViewItem option;
  option.initFrom(table->viewport());
  option.rect = table->visualRect(cell);
  // The style works out a rectangle for the check box only when the option says that the cell has
  // one.
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
}

void type_text(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    // The character travels as the text of the event, so an accented letter needs no key code.
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

void screenshot(QWidget* window, const QString& name) {
  QApplication::processEvents();  // the layout of the latest texts
  QDir().mkpath(PGW52_SCREENSHOTS);
  window->grab().save(QString(PGW52_SCREENSHOTS) + "/" + name + ".png");
}

}  // namespace pgw52::desktop::test
