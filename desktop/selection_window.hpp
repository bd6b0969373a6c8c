// The caller of the check run: the company's orders waiting to be paid, with
// filters by paying bank, date and text, a check box per order, select all,
// the running count and amount of the selection, the kind of run, and the
// button that puts the selection into GLO:QGCIG and runs PGW52; and the way
// to the calibration of a printer.
#pragma once

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void apply_filter();
  void show_totals();
  void fill_banks();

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
  QPushButton* generate_;
  std::optional<RunReport> last_run_;
};

}  // namespace pgw52::desktop
