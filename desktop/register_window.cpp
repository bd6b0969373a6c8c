/*
 * Lists the cheques of the register under the window's filters and lets the user act on them:
 * print, reprint, void, cancel a payment, exchange files with the bank and export the list. reload
 * is the centre: it reads the register, rebuilds the accounts and rows_, and fills the table so
 * that table row i shows rows_[i]. Actions take their cheque from that pairing, and those that
 * change the register end in show_status, which reloads. References into rows_ or accounts_ must
 * not be used after a reload. Printing goes through run_orders, which starts a run for orders
 * written as "kind:number".
 */
#include "register_window.hpp"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "date_field.hpp"
#include "config/options.hpp"
#include "config/positive_pay_config.hpp"
#include "positive_pay_file.hpp"
#include "register/cheque_listing.hpp"
#include "cheques/cheque_register.hpp"
#include "config/paid_items_config.hpp"
#include "register/cheque_void.hpp"
#include "register/outstanding.hpp"
#include "register/paid_import.hpp"
#include "register/register_query.hpp"
#include "register/register_text.hpp"
#include "register/reprint_selection.hpp"
#include "platform/atomic_file.hpp"
#include "texts.hpp"

namespace pgw52::desktop {
namespace {

// These three fields identify an account here, and a cheque number is looked up only together with
// them.
PayAccount account_of(const CHQ_Row& r) { return {r.BANCO, r.SUCURSAL, r.CTA_BCO}; }

QString account_text(const PayAccount& a) { return from_utf8(a.bank + "-" + a.branch + "-" + a.account); }

// Both conditions count: a void cheque whose output is still pending is not waiting to be printed.
bool waits_for_check(const CHQ_Row& r) { return r.ESTADO == kChequeIssued && r.SALIDA_CHEQUE == kOutputPending; }

// The filters of the cheques not yet paid and of the stale ones.
const QString kUnpaid = "sin cobrar", kStale = "vencidos";

// Gives an empty text when the paid items hold no entry for this account and number, so the last
// column stays blank.
QString paid_date(const PaidItems& paid, const CHQ_Row& r) {
  const PayAccount a = account_of(r);
  const auto item = paid.find({a.bank, a.branch, a.account, r.N_CHEQUE});
  return item == paid.end() ? QString() : day(iso_date(item->second.first));
}

// An invalid date becomes 0, which is what the queries receive when a date field sets no limit.
Long day_of(const QDate& d) { return d.isValid() ? day_number(d.year(), d.month(), d.day()) : 0; }

// A link of 0 means there is none. A cheque that replaced 101 and was itself replaced by 103 reads
// "reemplaza al 101; reemplazado por el 103", and one with no links gives an empty text.
QString links_text(const CHQ_Row& r) {
  QStringList parts;
  if (r.CHEQUE_ANTERIOR != 0) parts << qtr("reemplaza al %1").arg(r.CHEQUE_ANTERIOR);
  if (r.CHEQUE_NUEVO != 0) parts << qtr("reemplazado por el %1").arg(r.CHEQUE_NUEVO);
  return parts.join("; ");
}

// The reason of a void or a cancelled payment; "Reemplazar con el número
// siguiente" only for a void, and the only way for a cheque voided earlier
// without replacement (`settling`). Empty when the clerk goes back.
struct Reason {
  QString text;
  bool reissue = false;
};

std::optional<Reason> ask_reason(QWidget* parent, bool cancel, bool settling, const QString& cheque,
                                 const QString& order) {
  // The dialog serves three cases: a cancelled payment, a first void, and the settling of a cheque
  // that is already void. `cancel` is tested first, so `settling` has no effect on a cancel.
  QDialog d(parent);
  d.setObjectName(cancel ? "cancelar_pago" : "anular");
  d.setWindowTitle(cancel ? qtr("Cancelar pago") : qtr("Anular cheque"));
  auto* layout = new QVBoxLayout(&d);
  auto* what =
      new QLabel(cancel ? qtr("Se anula el cheque %1, se contabiliza un comprobante de reversión y la "
                              "orden %2 queda libre para pagarse de nuevo.")
                              .arg(cheque, order)
                 : settling ? qtr("El cheque %1 de la orden %2 ya está anulado: se reemplaza con el número "
                                  "siguiente de la cuenta y se imprime.")
                                  .arg(cheque, order)
                            : qtr("Se anula el cheque %1 de la orden %2; su número queda usado.").arg(cheque, order),
                 &d);
  what->setWordWrap(true);
  layout->addWidget(what);
  auto* form = new QFormLayout;
  auto* reason = new QLineEdit(&d);
  reason->setObjectName("motivo");
  reason->setMaxLength(255);
  form->addRow(qtr("&Motivo:"), reason);
  layout->addLayout(form);
  QCheckBox* reissue = nullptr;
  if (!cancel) {
    reissue = new QCheckBox(qtr("Reemplazar con el &número siguiente (e imprimirlo)"), &d);
    reissue->setObjectName("reemplazar");
    // When settling, the box is checked and locked. A disabled box still reports isChecked, so the
    // reissue reaches the result.
    reissue->setChecked(settling);
    reissue->setEnabled(!settling);
    layout->addWidget(reissue);
  }
  auto* buttons = new QDialogButtonBox(&d);
  QPushButton* accept =
      buttons->addButton(cancel ? qtr("Cancelar &pago") : qtr("&Anular"), QDialogButtonBox::AcceptRole);
  accept->setObjectName("aceptar");
  QPushButton* back = buttons->addButton(qtr("&Volver"), QDialogButtonBox::RejectRole);
  back->setObjectName("volver");
  // The reason starts empty and so the button starts disabled; a reason of blanks alone does not
  // enable it.
  accept->setEnabled(false);
  QObject::connect(reason, &QLineEdit::textChanged, accept,
                   [accept](const QString& t) { accept->setEnabled(!t.trimmed().isEmpty()); });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  layout->addWidget(buttons);
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  // The check box does not exist for a cancel, and the null test turns that case into no reissue.
  return Reason{reason->text().trimmed(), reissue && reissue->isChecked()};
}

// A line "Archivo:" of a dialog: the file's name and "Examinar…", which
// chooses a file to write (`save`) or one that exists.
QLineEdit* add_file_row(QDialog& d, QFormLayout* form, const QString& title, bool save) {
  // The line edit belongs to the dialog, so the returned pointer is valid only while the dialog
  // exists.
  auto* file = new QLineEdit(&d);
  file->setObjectName("archivo");
  auto* browse = new QPushButton(qtr("E&xaminar…"), &d);
  browse->setObjectName("examinar");
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(file, 1);
  file_row->addWidget(browse);
  auto* file_label = new QLabel(qtr("&Archivo:"), &d);
  file_label->setBuddy(file);  // Alt+A reaches the file's name
  form->addRow(file_label, file_row);
  QObject::connect(browse, &QPushButton::clicked, &d, [&d, file, title, save] {
    QFileDialog chooser(&d, title, file->text());
    chooser.setObjectName("elegir_archivo");
    // Qt's own file dialog is used instead of the desktop's, which keeps it a widget with the
    // object name given above.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (save) {
      chooser.setAcceptMode(QFileDialog::AcceptSave);
      chooser.selectFile(file->text());
    } else {
      chooser.setFileMode(QFileDialog::ExistingFile);
    }
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
      file->setText(chooser.selectedFiles().front());
  });
  return file;
}

// The dialog's buttons: `accept_text` (enabled while a file is named) and "Volver".
void add_file_buttons(QDialog& d, QFormLayout* form, QLineEdit* file, const QString& accept_text) {
  auto* buttons = new QDialogButtonBox(&d);
  QPushButton* accept = buttons->addButton(accept_text, QDialogButtonBox::AcceptRole);
  accept->setObjectName("aceptar");
  // The starting state is read here, since textChanged reports only later edits. A suggested file
  // name must therefore be set before this call, or the button would stay disabled until the next
  // edit.
  accept->setEnabled(!file->text().trimmed().isEmpty());
  buttons->addButton(qtr("&Volver"), QDialogButtonBox::RejectRole)->setObjectName("volver");
  QObject::connect(file, &QLineEdit::textChanged, accept,
                   [accept](const QString& t) { accept->setEnabled(!t.trimmed().isEmpty()); });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  form->addRow(buttons);
}

}  // namespace

RegisterWindow::RegisterWindow(DeskSession& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName("registro");
  setWindowTitle(qtr("Registro de cheques"));
  auto* layout = new QVBoxLayout(this);

  auto* filters = new QHBoxLayout;
  account_ = new QComboBox(this);
  account_->setObjectName("cuenta");
  from_ = open_date(this, "desde");
  until_ = open_date(this, "hasta");
  state_ = new QComboBox(this);
  state_->setObjectName("estado");
  // The item's data, not its translated label, drives reload. An empty value means no state
  // filter, the next three are states stored in the register, and the last two are markers of this
  // window that reload handles itself.
  state_->addItem(qtr("Todos"), QString());
  state_->addItem(qtr("Emitidos"), QString::fromUtf8(kChequeIssued.data(), kChequeIssued.size()));
  state_->addItem(qtr("Anulados"), QString::fromUtf8(kChequeVoid.data(), kChequeVoid.size()));
  state_->addItem(qtr("Cobrados"), QString::fromUtf8(kChequePaid.data(), kChequePaid.size()));
  state_->addItem(qtr("Sin cobrar"), kUnpaid);
  state_->addItem(qtr("Vencidos"), kStale);
  auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  filters->addWidget(label(qtr("C&uenta:"), account_));
  filters->addWidget(account_, 1);
  filters->addWidget(label(qtr("&Desde:"), from_));
  filters->addWidget(from_);
  filters->addWidget(label(qtr("&Hasta:"), until_));
  filters->addWidget(until_);
  filters->addWidget(label(qtr("&Estado:"), state_));
  filters->addWidget(state_);
  layout->addLayout(filters);

  // After the prints, the audit trail: the void's reason, user and time, and a cancel's reversing voucher; then
  // the day the bank paid it.
  table_ = new QTableWidget(0, Columns, this);
  table_->setObjectName("cheques");
  table_->setHorizontalHeaderLabels({qtr("Cuenta"), qtr("Número"), qtr("Comprobante"), qtr("Orden"),
                                     qtr("Beneficiario"), qtr("Valor"), qtr("Fecha"), qtr("Estado"), qtr("Cheque"),
                                     qtr("Aviso"), qtr("Reemplazos"), qtr("Impresiones"), qtr("Motivo"),
                                     qtr("Anulado por"), qtr("Anulado el"), qtr("Reversión"), qtr("Cobrado")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_, 1);

  auto* actions = new QHBoxLayout;
  auto button = [this, actions](const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Otherwise Enter in a filter field would press one of these buttons, and some of them print
    // or void.
    b->setAutoDefault(false);
    actions->addWidget(b);
    return b;
  };
  pending_ = button(qtr("Imprimir &pendientes"), "imprimir_pendientes");
  QPushButton* reprint = button(qtr("Re&imprimir"), "reimprimir");
  QPushButton* void_button = button(qtr("&Anular…"), "anular");
  QPushButton* cancel = button(qtr("Cancelar pa&go…"), "cancelar_pago");
  QPushButton* positive = button(qtr("Pago p&ositivo…"), "pago_positivo");
  QPushButton* paid = button(qtr("Pagados del &banco…"), "pagados_banco");
  QPushButton* export_button = button(qtr("E&xportar CSV…"), "exportar");
  export_button->setToolTip(qtr("Los cheques de la lista, con las columnas de pgw52 cheques --format csv"));
  actions->addStretch();
  QPushButton* refresh = button(qtr("Actuali&zar"), "actualizar");
  refresh->setShortcut(QKeySequence::Refresh);
  QPushButton* close = button(qtr("&Cerrar"), "cerrar");
  totals_ = new QLabel(this);
  totals_->setObjectName("totales");
  totals_->setAlignment(Qt::AlignRight);
  layout->addWidget(totals_);
  layout->addLayout(actions);
  status_ = new QLabel(this);
  status_->setObjectName("estado_linea");
  layout->addWidget(status_);

  // Connected only now because filling the combo boxes above changes their index: reload would run
  // before the table, the totals and the status line exist.
  connect(account_, &QComboBox::currentIndexChanged, this, &RegisterWindow::reload);
  connect(from_, &QDateEdit::dateChanged, this, &RegisterWindow::reload);
  connect(until_, &QDateEdit::dateChanged, this, &RegisterWindow::reload);
  connect(state_, &QComboBox::currentIndexChanged, this, &RegisterWindow::reload);
  connect(pending_, &QPushButton::clicked, this, &RegisterWindow::print_pending);
  connect(reprint, &QPushButton::clicked, this, &RegisterWindow::reprint);
  // Voiding and cancelling a payment share one path; the flag selects the process to grant, the
  // texts and the register function called.
  connect(void_button, &QPushButton::clicked, this, [this] { void_selected(false); });
  connect(cancel, &QPushButton::clicked, this, [this] { void_selected(true); });
  connect(positive, &QPushButton::clicked, this, &RegisterWindow::export_positive_pay);
  connect(export_button, &QPushButton::clicked, this, &RegisterWindow::export_csv);
  connect(paid, &QPushButton::clicked, this, &RegisterWindow::import_paid_items);
  connect(refresh, &QPushButton::clicked, this, &RegisterWindow::reload);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  reload();
  resize(1200, 600);
  table_->setFocus();
}

void RegisterWindow::fill_accounts(const std::vector<CHQ_Row>& all) {
  // Combo index 0 means all accounts and index i + 1 stands for accounts_[i], so index 3 is
  // accounts_[2]. The chosen account is copied out before the list is cleared, to be found again
  // by value, because its position may change.
  const int former = account_->currentIndex();
  const PayAccount chosen = former > 0 ? accounts_[std::size_t(former - 1)] : PayAccount{};
  accounts_.clear();
  for (const CHQ_Row& r : all) {
    const PayAccount a = account_of(r);
    // Keeps one entry per account in the order in which the accounts first appear in the register.
    if (std::none_of(accounts_.begin(), accounts_.end(), [&](const PayAccount& b) {
          return a.bank == b.bank && a.branch == b.branch && a.account == b.account;
        }))
      accounts_.push_back(a);
  }
  // reload calls this function, and the index changes made by clear and addItem would otherwise
  // call reload again.
  const QSignalBlocker quiet(account_);
  account_->clear();
  account_->addItem(qtr("Todas las cuentas"));
  // Falls back to all accounts when the account chosen before has no cheques left in the register.
  int keep = 0;
  for (std::size_t i = 0; i < accounts_.size(); ++i) {
    account_->addItem(account_text(accounts_[i]));
    if (former > 0 && accounts_[i].bank == chosen.bank && accounts_[i].branch == chosen.branch &&
        accounts_[i].account == chosen.account)
      keep = int(i) + 1;
  }
  account_->setCurrentIndex(keep);
}

void RegisterWindow::reload() {
  Connection& c = session_.db().connection();
  std::vector<CHQ_Row> all;
  std::string error;
  // The first read has no filter, so that the account list offers accounts that the present
  // filters hide. If it fails, `all` is emptied, which also skips the second read and avoids
  // reporting the same failure twice.
  if (!read_register(c, {}, all, error)) {
    refuse(qtr("Registro de cheques"), qtr("No se pudo leer el registro de cheques:\n") + from_utf8(error));
    all.clear();
  }
  // Must come before the filter is read: the combo index points into accounts_, which is rebuilt
  // here.
  fill_accounts(all);
  RegisterQuery q;
  if (account_->currentIndex() > 0) {
    const PayAccount& a = accounts_[std::size_t(account_->currentIndex() - 1)];
    q.bank = a.bank;
    q.branch = a.branch;
    q.account = a.account;
  }
  q.from = day_of(limit(from_));
  q.to = day_of(limit(until_));
  const QString state = state_->currentData().toString();
  const bool outstanding = state == kUnpaid || state == kStale;
  // The unpaid and stale markers are not states of the register. They are kept out of the query
  // and applied to its result further down.
  if (!state.isEmpty() && !outstanding) q.state = state.toStdString();
  rows_.clear();
  paid_.clear();
  if (!all.empty() && !read_register(c, q, rows_, error)) {
    refuse(qtr("Registro de cheques"), qtr("No se pudo leer el registro de cheques:\n") + from_utf8(error));
    rows_.clear();
  }
  if (!rows_.empty() && outstanding) {
    // Not paid today, or older than the stale days too.
    OutstandingQuery unpaid{q.bank, q.branch, q.account, today(), std::nullopt};
    if (state == kStale) unpaid.stale_days = stale_days();
    std::vector<OutstandingCheque> open;
    // This query gets the account but not the date range. The dates still hold because its result
    // only narrows rows_, which was read with them. The same call fills paid_, so read_paid is
    // needed only in the other branch.
    if (!read_outstanding(c, unpaid, open, paid_, error))
      refuse(qtr("Registro de cheques"), qtr("No se pudo leer el registro de cheques:\n") + from_utf8(error));
    std::vector<CHQ_Row> kept;
    // A cheque is matched by number and account together, as two accounts may both have a cheque
    // 500.
    for (const CHQ_Row& r : rows_)
      if (std::any_of(open.begin(), open.end(), [&](const OutstandingCheque& o) {
            return o.row.N_CHEQUE == r.N_CHEQUE && account_text(account_of(o.row)) == account_text(account_of(r));
          }))
        kept.push_back(r);
    rows_.swap(kept);
  } else if (!rows_.empty() && !read_paid(c, paid_, error)) {
    refuse(qtr("Registro de cheques"), qtr("No se pudo leer el registro de cheques:\n") + from_utf8(error));
  }
  // The cheques whose check still waits come first, in register order.
  std::stable_partition(rows_.begin(), rows_.end(), waits_for_check);

  const Int64 current = selected() ? selected()->N_CHEQUE : 0;
  // From here on rows_ must keep its order until the next reload, because selected turns a table
  // row straight into an index of rows_. Sorting the table on its own would make actions hit
  // another cheque.
  table_->setRowCount(int(rows_.size()));
  int waiting = 0;
  for (int row = 0; row < int(rows_.size()); ++row) {
    const CHQ_Row& r = rows_[std::size_t(row)];
    // The cells stand in the same order as the header labels set in the constructor. A new column
    // needs its place in both lists and in the Columns enumeration that bounds the loop.
    const QString cells[] = {account_text(account_of(r)),
                             QString::number(r.N_CHEQUE),
                             from_utf8(r.N_CBTE),
                             from_utf8(r.TIPO) + ":" + from_utf8(r.CNS),
                             from_utf8(r.BENEFICIARIO),
                             money_cents(r.VALOR),
                             day(r.FECHA),
                             from_utf8(r.ESTADO),
                             from_utf8(r.SALIDA_CHEQUE),
                             from_utf8(r.SALIDA_AVISO),
                             links_text(r),
                             QString::number(r.IMPRESIONES),
                             from_utf8(r.MOTIVO),
                             from_utf8(r.ANULADO_POR),
                             from_utf8(r.MOMENTO_ANULA),
                             from_utf8(r.CBTE_REVERSA),
                             paid_date(paid_, r)};
    const bool waits = waits_for_check(r);
    waiting += waits ? 1 : 0;
    for (int col = 0; col < Columns; ++col) {
      auto* item = new QTableWidgetItem(cells[col]);
      if (col == Number || col == Amount || col == Prints) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (waits) {
        item->setBackground(QColor(255, 236, 179));
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
      }
      // The table takes ownership of the item and deletes the one it replaces, so earlier fills
      // need no cleaning.
      table_->setItem(row, col, item);
    }
    if (r.N_CHEQUE == current) table_->selectRow(row);
  }
  table_->resizeColumnsToContents();
  show_totals();
  std::string ignored;
  std::vector<std::string> all_waiting;
  // This call receives none of the window's filters, so the number on the button can be larger
  // than the count of highlighted rows.
  const bool known = pending_outputs(c, false, all_waiting, ignored);
  pending_->setText(known ? qtr("Imprimir &pendientes (%1)").arg(all_waiting.size()) : qtr("Imprimir &pendientes"));
  // If the waiting orders could not be read, the button stays enabled without a number: a click
  // tries again and print_pending then shows the error.
  pending_->setEnabled(!known || !all_waiting.empty());
  // Only an empty line gets the default counts, which lets a message set by show_status survive
  // the reload that follows it.
  if (status_->text().isEmpty()) status_->setText(qtr("%1 cheques, %2 por imprimir").arg(rows_.size()).arg(waiting));
}

// Returns null without a selection or when the row lies outside rows_. The pointer goes into rows_
// and is valid only until the next reload.
const CHQ_Row* RegisterWindow::selected() const {
  const QList<QTableWidgetItem*> items = table_->selectedItems();
  if (items.isEmpty()) return nullptr;
  const int row = items.front()->row();
  return row >= 0 && row < int(rows_.size()) ? &rows_[std::size_t(row)] : nullptr;
}

void RegisterWindow::show_status(const QString& line) {
  // The text must be set before the reload, which fills the line with its counts if it finds it
  // empty. Passing "" is thus the way to ask for the default line.
  status_->setText(line);
  reload();
}

void RegisterWindow::refuse(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
  box.setObjectName("aviso");
  box.exec();
}

bool RegisterWindow::granted(const char* process) {
  // Access is refused both when the user lacks it and when it cannot be read. An empty error tells
  // the first case from the second and selects the message.
  std::string error;
  if (process_granted(session_.db().connection(), session_.user(), session_.settings().application, process, error))
    return true;
  refuse(qtr("Acceso"), error.empty()
                            ? qtr("El usuario %1 no tiene acceso al proceso %2 de la aplicación %3.")
                                  .arg(from_utf8(session_.user()), process, from_utf8(session_.settings().application))
                            : qtr("No se puede leer el acceso:\n") + from_utf8(error));
  return false;
}

void RegisterWindow::run_orders(const std::vector<std::string>& orders) {
  std::vector<PendingOrder> selection;
  for (const std::string& o : orders) {
    // The order is split at its first colon: "N:123" gives kind "N" and cns "123". Without a colon
    // the whole text becomes the kind and cns stays empty.
    const std::size_t colon = o.find(':');
    PendingOrder p;
    // Only the kind and cns are filled in here; the amount, supplier and other fields keep their
    // initial values.
    p.kind = o.substr(0, colon);
    p.cns = colon == std::string::npos ? std::string() : o.substr(colon + 1);
    selection.push_back(p);
  }
  last_run_ = launch_run(session_, this, selection, false);
  // The outcome goes to the status line, and the reload behind it shows the new output states and
  // print counts.
  show_status(tell_run(this, *last_run_));
}

void RegisterWindow::print_pending() {
  std::vector<std::string> orders;
  std::string error;
  // The waiting orders are read again rather than taken from the button's number, which dates from
  // the last reload. They are not limited to the cheques listed.
  if (!pending_outputs(session_.db().connection(), false, orders, error))
    return refuse(qtr("Imprimir pendientes"), qtr("No se pudo leer el registro de cheques:\n") + from_utf8(error));
  // show_status also reloads, so a button that still offered cheques is brought up to date.
  if (orders.empty()) return show_status(qtr("No hay cheques pendientes de imprimir"));
  run_orders(orders);
}

void RegisterWindow::reprint() {
  const CHQ_Row* r = selected();
  if (!r) return refuse(qtr("Reimprimir"), qtr("Elija el cheque a reimprimir."));
  std::vector<std::string> orders;
  std::string message;
  // The check receives the order of the selected cheque as "TIPO:CNS" and fills `orders` with what
  // is to be run. Any answer but Ready stops here with its message and nothing is printed.
  const ReprintCheck check = orders_to_reprint(session_.db().connection(), {r->TIPO + ":" + r->CNS}, orders, message);
  if (check != ReprintCheck::Ready) return refuse(qtr("Reimprimir"), from_utf8(message));
  run_orders(orders);
}

void RegisterWindow::void_selected(bool cancel) {
  const QString title = cancel ? qtr("Cancelar pago") : qtr("Anular cheque");
  const CHQ_Row* r = selected();
  if (!r) return refuse(title, qtr("Elija el cheque."));
  // Asked before the reason dialog, so that a user without access does not type a reason in vain.
  // Each of the two actions has its own process.
  if (!granted(cancel ? "PGW52REVERSA" : "PGW52ANULA")) return;
  const PayAccount a = account_of(*r);
  // The request, the name and the order text are put together now because `r` points into rows_,
  // which a later reload replaces. The reason and the reissue flag are filled in after the dialog.
  VoidRequest request{{a.bank, a.branch, a.account, r->N_CHEQUE}, "", session_.user(), session_.db().identity(), false};
  const QString name = from_utf8(cheque_name(request.cheque));
  const QString order = from_utf8(r->TIPO) + ":" + from_utf8(r->CNS);
  // A cheque voided without replacement is settled by a reissue or a cancel.
  const bool settling = r->ESTADO == kChequeVoid && r->CHEQUE_NUEVO == 0 && r->CBTE_REVERSA.empty();
  const std::optional<Reason> reason = ask_reason(this, cancel, settling, name, order);
  if (!reason) return;
  if (cancel) {
    QMessageBox confirm(QMessageBox::Question, title,
                        qtr("¿Cancelar el pago del cheque %1? La orden %2 podrá pagarse de nuevo.").arg(name, order),
                        QMessageBox::Yes | QMessageBox::No, this);
    confirm.setObjectName("confirmar");
    confirm.button(QMessageBox::Yes)->setObjectName("si");
    confirm.button(QMessageBox::Yes)->setText(qtr("&Sí"));
    confirm.button(QMessageBox::No)->setObjectName("no");
    // Enter answers No, so cancelling a payment takes a deliberate choice.
    confirm.setDefaultButton(QMessageBox::No);
    if (confirm.exec() != QMessageBox::Yes) return;
  }
  request.reason = reason->text.toStdString();
  request.reissue = reason->reissue;
  VoidResult result;
  std::string message;
  Connection& c = session_.db().connection();
  const VoidStatus status =
      cancel ? cancel_cheque(c, request, result, message) : void_cheque(c, request, result, message);
  if (status != VoidStatus::Done) {
    refuse(title, from_utf8(message));
    // The failure has been told in the box. The empty text brings back the default counts over a
    // freshly read list, in case the register differs from what was shown.
    return show_status("");
  }
  QString line = result.already_void ? qtr("Cheque %1 (ya anulado)").arg(name) : qtr("Cheque %1 anulado").arg(name);
  if (cancel)
    line += qtr("; comprobante de reversión %1; la orden %2 puede contabilizarse de nuevo")
                .arg(from_utf8(result.voucher), order);
  // reissued_as is 0 when no new cheque was made, and the action then ends with the message and a
  // reload.
  if (!result.reissued_as) return show_status(line);
  // Set without a reload, because run_orders reloads at its end. This line stands while the new
  // cheque is printed and is then replaced by the outcome of the run.
  status_->setText(line + qtr("; la orden %1 lleva ahora el cheque %2").arg(order).arg(result.reissued_as));
  run_orders({result.kind + ":" + result.cns});
}

std::size_t RegisterWindow::chosen_account() const {
  // The account filter comes first, then the account of the selected cheque, then the first
  // account. With filter index 2 the result is 1, since index 0 stands for all accounts. The
  // result is an index into accounts_ and means nothing while that list is empty, which callers
  // have to test.
  if (account_->currentIndex() > 0) return std::size_t(account_->currentIndex() - 1);
  if (const CHQ_Row* r = selected())
    for (std::size_t i = 0; i < accounts_.size(); ++i)
      if (account_text(accounts_[i]) == account_text(account_of(*r))) return i;
  return 0;
}

long RegisterWindow::stale_days() const {
  // The default applies without a configuration file, without the entry, with a negative number
  // and when the configuration raises a usage error. A value of 0 is accepted as it is. A bad
  // setting therefore does not keep the window from listing cheques.
  if (session_.config_file().empty()) return kDefaultStaleDays;
  try {
    const config::Config cfg(session_.config_file());
    if (const auto v = cfg.number("register.stale_days"); v && *v >= 0) return long(*v);
  } catch (const config::UsageError&) {
  }
  return kDefaultStaleDays;
}

void RegisterWindow::export_positive_pay() {
  const std::size_t choice = chosen_account();
  if (accounts_.empty()) return refuse(qtr("Pago positivo"), qtr("El registro no tiene cheques."));

  QDialog d(this);
  d.setObjectName("pago_positivo");
  d.setWindowTitle(qtr("Pago positivo"));
  auto* form = new QFormLayout(&d);
  auto* account = new QComboBox(&d);
  account->setObjectName("cuenta_pago");
  for (const PayAccount& a : accounts_) account->addItem(account_text(a));
  account->setCurrentIndex(int(choice));
  form->addRow(qtr("C&uenta:"), account);
  // The dates come from the window's filters and can only be read in this dialog. The state filter
  // is not passed on to the export.
  const QDate from = limit(from_), until = limit(until_);
  form->addRow(qtr("Fechas:"),
               new QLabel(qtr("%1 a %2").arg(from.isValid() ? from.toString("dd/MM/yyyy") : qtr("(sin límite)"),
                                             until.isValid() ? until.toString("dd/MM/yyyy") : qtr("(sin límite)")),
                          &d));
  auto* only_new = new QCheckBox(qtr("Solo lo que ninguna exportación anterior tuvo (queda recordado)"), &d);
  only_new->setObjectName("solo_nuevos");
  form->addRow(only_new);
  QLineEdit* file = add_file_row(d, form, qtr("Archivo de pago positivo"), true);
  // Files are suggested in the folder that holds the session's tmpfile.
  const std::filesystem::path folder = std::filesystem::path(session_.settings().tmpfile).parent_path();
  // Bank "001", branch "100" and account "777" give "pago-positivo-001-100-777.csv". Choosing
  // another account runs this again and replaces whatever name was typed.
  auto suggest = [&] {
    const PayAccount& a = accounts_[std::size_t(account->currentIndex())];
    file->setText(
        from_utf8((folder / ("pago-positivo-" + a.bank + "-" + a.branch + "-" + a.account + ".csv")).string()));
  };
  // Called once by hand because the index was set before the connection existed, and before
  // add_file_buttons so that the accept button starts enabled.
  suggest();
  connect(account, &QComboBox::currentIndexChanged, &d, suggest);
  add_file_buttons(d, form, file, qtr("&Exportar"));
  if (d.exec() != QDialog::Accepted) return;

  // A reference into accounts_, which the reload in show_status rebuilds. It may be used to build
  // that call's argument but not after it.
  const PayAccount& a = accounts_[std::size_t(account->currentIndex())];
  const std::string output = file->text().trimmed().toStdString();
  PositivePayRequest request{a, day_of(from), day_of(until), only_new->isChecked()};
  std::size_t count = 0;
  std::string error;
  // The layout depends on the bank and is read from the configuration, which reports its errors by
  // exception, while the writing reports them by status and text. Both end in the same warning,
  // and the status line changes only after a written file.
  try {
    const PositivePayLayout layout = config::positive_pay_layout(session_.config_file(), a.bank);
    if (app::write_positive_pay_file(session_.db().connection(), request, layout, output, count, error) !=
        app::PayFileStatus::Written)
      return refuse(qtr("Pago positivo"), from_utf8(error));
  } catch (const config::UsageError& e) {
    return refuse(qtr("Pago positivo"), from_utf8(e.message));
  }
  show_status(
      qtr("Pago positivo de la cuenta %1: %2 en %3")
          .arg(account_text(a), count == 1 ? qtr("1 cheque") : qtr("%1 cheques").arg(count), from_utf8(output)));
}

// The count and total of the cheques listed, the issued apart from the void,
// as `pgw52 cheques` totals its table.
void RegisterWindow::show_totals() {
  // Sums are kept in whole cents, so long lists add up without rounding: 150.00 and 50.50 are
  // 15000 + 5050 = 20050. Every state other than void counts as issued here, paid cheques
  // included, and only the rows that passed the filters are added.
  Int64 issued_cents = 0, void_cents = 0;
  int issued = 0, voided = 0;
  for (const CHQ_Row& r : rows_) {
    const bool is_void = r.ESTADO == kChequeVoid;
    (is_void ? voided : issued) += 1;
    (is_void ? void_cents : issued_cents) += r.VALOR;
  }
  totals_->setText(qtr("%1 · emitidos: %2 por %3 · anulados: %4 por %5")
                       .arg(rows_.size() == 1 ? qtr("1 cheque") : qtr("%1 cheques").arg(rows_.size()))
                       .arg(issued)
                       .arg(money_cents(issued_cents))
                       .arg(voided)
                       .arg(money_cents(void_cents)));
}

bool RegisterWindow::write_csv(const QString& path, QString& error) const {
  // The listing is first built in memory from the rows as the table shows them, with waiting
  // cheques on top, and with the paid dates of the last reload.
  std::ostringstream text;
  write_cheque_listing(rows_, ListingFormat::Csv, text, paid_);
  const std::string bytes = text.str();
  // The whole file or none: a file of that name is replaced only once all is written.
  const int e = write_whole_file(path.toStdString(), bytes);
  // The result is an error number, with 0 for success, and strerror turns it into text in the
  // system's own encoding, hence fromLocal8Bit.
  if (e != 0) error = QString::fromLocal8Bit(std::strerror(e));
  return e == 0;
}

void RegisterWindow::export_csv() {
  if (rows_.empty()) return refuse(qtr("Exportar CSV"), qtr("La lista no tiene cheques que exportar."));
  const std::filesystem::path folder = std::filesystem::path(session_.settings().tmpfile).parent_path();
  QFileDialog chooser(this, qtr("Exportar los cheques de la lista"), from_utf8(folder.string()), "CSV (*.csv)");
  chooser.setObjectName("elegir_csv");
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  // Appended when the user types a name without an extension: "marzo" becomes "marzo.csv".
  chooser.setDefaultSuffix("csv");
  chooser.selectFile("registro-de-cheques.csv");
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  const QString path = chooser.selectedFiles().front();
  QString error;
  if (!write_csv(path, error)) return refuse(qtr("Exportar CSV"), qtr("No se pudo escribir %1: %2").arg(path, error));
  // The export changes nothing in the register, so the line is set directly and the list is not
  // read again.
  status_->setText(
      qtr("%1 en %2")
          .arg(rows_.size() == 1 ? qtr("1 cheque exportado") : qtr("%1 cheques exportados").arg(rows_.size()), path));
}

void RegisterWindow::import_paid_items() {
  // Tested before chosen_account, whose result would index an empty list.
  if (accounts_.empty()) return refuse(qtr("Pagados del banco"), qtr("El registro no tiene cheques."));
  QDialog d(this);
  d.setObjectName("pagados_banco");
  d.setWindowTitle(qtr("Pagados del banco"));
  auto* form = new QFormLayout(&d);
  auto* account = new QComboBox(&d);
  account->setObjectName("cuenta_pagados");
  for (const PayAccount& a : accounts_) account->addItem(account_text(a));
  account->setCurrentIndex(int(chosen_account()));
  form->addRow(qtr("C&uenta:"), account);
  QLineEdit* file = add_file_row(d, form, qtr("Archivo de cheques pagados del banco"), false);
  add_file_buttons(d, form, file, qtr("&Importar"));
  if (d.exec() != QDialog::Accepted) return;
  // Access is asked for once the file is chosen but before it is read, so a refused user causes no
  // work on the file or the register.
  if (!granted("PGW52CONCILIA")) return;

  const PayAccount& a = accounts_[std::size_t(account->currentIndex())];
  const PaidImportRequest request{
      a.bank, a.branch, a.account, session_.user(), session_.identity(), file->text().trimmed().toStdString()};
  std::vector<PaidItem> items;
  std::vector<PaidResult> results;
  std::string error;
  try {
    // As in the positive pay export, the layout belongs to the bank of the chosen account, not to
    // the file. A file from another bank would be read with the wrong layout.
    const PaidItemsLayout layout = config::paid_items_layout(session_.config_file(), a.bank);
    if (!read_paid_items_file(layout, request.file, items, error))
      return refuse(qtr("Pagados del banco"), from_utf8(error));
  } catch (const config::UsageError& e) {
    return refuse(qtr("Pagados del banco"), from_utf8(e.message));
  }
  // The qualified name is needed: inside this member function the plain name finds the member
  // itself, not the function of the register.
  if (!pgw52::import_paid_items(session_.db().connection(), request, items, results, error))
    return refuse(qtr("Pagados del banco"), qtr("No se importaron los cheques pagados:\n") + from_utf8(error));
  // Exceptions do not undo the import. They are gathered one per line and shown under the summary
  // in a box, while the summary alone goes to the status line.
  QStringList exceptions;
  for (const PaidResult& r : results)
    if (r.outcome == PaidOutcome::Exception) exceptions << from_utf8(paid_exception_line(request, r));
  const QString summary = from_utf8(paid_import_summary(results));
  if (!exceptions.isEmpty()) refuse(qtr("Pagados del banco"), summary + "\n\n" + exceptions.join("\n"));
  // Only the first letter is raised, as in "abc" to "Abc"; an empty summary stays empty. The
  // reload then fills the paid column with the new dates.
  show_status(summary.left(1).toUpper() + summary.mid(1));
}

}  // namespace pgw52::desktop
