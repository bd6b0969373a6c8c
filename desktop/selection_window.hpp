// The caller of the check run: the company's orders waiting to be paid, with
// filters by paying bank, date and text, a check box per order, select all,
// the running count and amount of the selection, the kind of run, and the
// button that puts the selection into GLO:QGCIG and runs PGW52; and the way
// to the calibration of a printer. The kind of run has no default: the clerk
// chooses it for every run, and a posting run is confirmed with the count and
// total of the selection. The menu bar closes the session or the program,
// opens the register and the calibration, the manual and "Acerca de".
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QUrl>

#include <functional>
#include <optional>

#include "desk_session.hpp"
#include "pending_model.hpp"
#include "run_launcher.hpp"

namespace pgw52::desktop {

class SelectionWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit SelectionWindow(DeskSession& session, QWidget* parent = nullptr);
  ~SelectionWindow() override;

  void reload();            // the pending orders again from the database
  void check_all(bool on);  // the orders the filter shows
  void generate();          // the run over the checked orders
  const std::optional<RunReport>& last_run() const { return last_run_; }
  PendingModel& model() { return model_; }
  // True once the clerk closed the window with "Cerrar sesión".
  bool logged_out() const { return logged_out_; }
  // How "Manual" opens the documentation (a test puts its own here).
  std::function<bool(const QUrl&)> open_url;

  // The manual "Ayuda > Manual" opens: the installed README beside the
  // program's tree, else the source tree's; empty when neither is there.
  static QString manual_path();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void apply_filter();
  void show_totals();
  void fill_banks();
  void build_menus();
  void mode_chosen();
  bool posting_confirmed(const std::vector<PendingOrder>& selection);
  void open_register();
  void open_calibration();
  void open_manual();
  void show_about();

  DeskSession& session_;
  PendingModel model_;
  PendingFilterModel filter_;
  QComboBox* bank_;
  QDateEdit* from_;
  QDateEdit* until_;
  QLineEdit* text_;
  QTableView* table_;
  QLabel* totals_;
  QRadioButton* posting_;
  QRadioButton* printing_;
  QButtonGroup* mode_;
  QPushButton* generate_;
  std::optional<RunReport> last_run_;
  bool logged_out_ = false;
};

}  // namespace pgw52::desktop
