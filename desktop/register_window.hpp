// The cheque register on the desktop: every cheque issued, filtered by paying
// account, dates and state, the cheques whose check still waits first and
// marked, with one button to print those; per cheque a reprint, a void (with
// its reissue under the account's next number), a cancelled payment; the
// positive-pay export of an account into a file; the count and total of the
// cheques listed, and their export to CSV as `pgw52 cheques --format csv` writes it;
// the cheques the bank paid, read from its paid-items file, and the filters of
// those not yet paid and of the stale ones.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <optional>
#include <string>
#include <vector>

#include "data/register_tables.hpp"
#include "desk_session.hpp"
#include "register/cheque_listing.hpp"
#include "register/positive_pay.hpp"
#include "run_launcher.hpp"

namespace pgw52::desktop {

class RegisterWindow final : public QDialog {
  Q_OBJECT

 public:
  enum Column {
    Account,
    Number,
    Voucher,
    Order,
    Payee,
    Amount,
    Date,
    State,
    CheckOutput,
    NoticeOutput,
    Links,
    Prints,
    VoidReason,
    VoidedBy,
    VoidedAt,
    Reversal,
    PaidDate,
    Columns
  };

  explicit RegisterWindow(DeskSession& session, QWidget* parent = nullptr);

  void reload();                    // the register again from the database, as the filters say
  void print_pending();             // a print-only run of every cheque whose check waits
  void reprint();                   // a print-only run of the selected cheque's order
  void void_selected(bool cancel);  // "Anular…" / "Cancelar pago…"
  void export_positive_pay();       // "Pago positivo…"
  void export_csv();                // "Exportar CSV…": the cheques listed
  void import_paid_items();         // "Pagados del banco…"
  const std::vector<CHQ_Row>& rows() const { return rows_; }
  const std::optional<RunReport>& last_run() const { return last_run_; }

 private:
  const CHQ_Row* selected() const;
  void run_orders(const std::vector<std::string>& orders);  // KIND:CNS, print only
  bool granted(const char* process);
  void refuse(const QString& title, const QString& text);
  void fill_accounts(const std::vector<CHQ_Row>& all);
  void show_status(const QString& line);
  void show_totals();
  bool write_csv(const QString& path, QString& error) const;
  std::size_t chosen_account() const;  // the account filtered, else the selected cheque's
  long stale_days() const;

  DeskSession& session_;
  std::vector<CHQ_Row> rows_;
  PaidItems paid_;
  std::vector<PayAccount> accounts_;
  QComboBox* account_;
  QDateEdit* from_;
  QDateEdit* until_;
  QComboBox* state_;
  QTableWidget* table_;
  QPushButton* pending_;
  QLabel* status_;
  QLabel* totals_;
  std::optional<RunReport> last_run_;
};

}  // namespace pgw52::desktop
