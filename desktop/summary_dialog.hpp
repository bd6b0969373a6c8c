// The run's summary: every selected order with its cheque number, voucher and
// amount, printed, failed with the lines the run wrote for it in the run error
// log, or not reached; the count and total of the cheques printed; a button opens the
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
// The amount a committed order's cheque carries: its net in whole units, as
// the check and the cheque register have it.
double cheque_amount(const OrderOutcome& outcome);
// The amounts of the cheques printed.
double printed_total(const RunReport& report);
// The reason of a failed order: its run error log lines, one a line.
QString reason_text(const OrderOutcome& outcome);

class SummaryDialog final : public QDialog {
  Q_OBJECT

 public:
  enum Column { Order, Supplier, Cheque, Voucher, Amount, Outcome, Reason };

  SummaryDialog(const RunReport& report, QWidget* parent);
  void show_reasons();

 private:
  const RunReport& report_;
  QLabel* totals_;
  QLabel* printed_;
  QTableWidget* table_;
  QPushButton* reasons_;
};

}  // namespace pgw52::desktop
