// The run's summary: every selected order printed, failed with the lines the
// run wrote for it in the run error log, or not reached; a button opens the
// failed orders' reasons in full; below, the run's notes (pages that could not
// be printed or copied).
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "run_launcher.hpp"

namespace pgw52::desktop {

// "Impresa", "Fallida" or "No alcanzada".
QString outcome_text(const OrderOutcome& outcome);
// The reason of a failed order: its run error log lines, one a line.
QString reason_text(const OrderOutcome& outcome);

class SummaryDialog final : public QDialog {
  Q_OBJECT

 public:
  SummaryDialog(const RunReport& report, QWidget* parent);
  void show_reasons();

 private:
  const RunReport& report_;
  QLabel* totals_;
  QTableWidget* table_;
  QPushButton* reasons_;
};

}  // namespace pgw52::desktop
