#include "register_window.hpp"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "data/cp1252.hpp"
#include "date_field.hpp"
#include "config/options.hpp"
#include "config/positive_pay_config.hpp"
#include "positive_pay_file.hpp"
#include "register/cheque_listing.hpp"
#include "register/cheque_register.hpp"
#include "register/cheque_void.hpp"
#include "register/register_query.hpp"
#include "register/register_text.hpp"
#include "register/reprint_selection.hpp"
#include "texts.hpp"

namespace pgw52::desktop {
namespace {

std::string utf8(std::string_view cp1252) { return to_utf8(clip(cp1252)); }

PayAccount account_of(const CHQ_Record& r) {
  return {utf8(r.BANCO.view()), utf8(r.SUCURSAL.view()), utf8(r.CTA_BCO.view())};
}

QString account_text(const PayAccount& a) { return from_utf8(a.bank + "-" + a.branch + "-" + a.account); }

bool waits_for_check(const CHQ_Record& r) {
  return r.ESTADO.clipped() == kChequeIssued && r.SALIDA_CHEQUE.clipped() == kOutputPending;
}

Long day_of(const QDate& d) { return d.isValid() ? day_number(d.year(), d.month(), d.day()) : 0; }

QString links_text(const CHQ_Record& r) {
  QStringList parts;
  if (Int64(r.CHEQUE_ANTERIOR) != 0) parts << qtr("reemplaza al %1").arg(Int64(r.CHEQUE_ANTERIOR));
  if (Int64(r.CHEQUE_NUEVO) != 0) parts << qtr("reemplazado por el %1").arg(Int64(r.CHEQUE_NUEVO));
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
  accept->setEnabled(false);
  QObject::connect(reason, &QLineEdit::textChanged, accept,
                   [accept](const QString& t) { accept->setEnabled(!t.trimmed().isEmpty()); });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  layout->addWidget(buttons);
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return Reason{reason->text().trimmed(), reissue && reissue->isChecked()};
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
  state_->addItem(qtr("Todos"), QString());
  state_->addItem(qtr("Emitidos"), QString::fromUtf8(kChequeIssued.data(), kChequeIssued.size()));
  state_->addItem(qtr("Anulados"), QString::fromUtf8(kChequeVoid.data(), kChequeVoid.size()));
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

  // After the prints, the audit trail: the void's reason, user and time, and a cancel's reversing voucher.
  table_ = new QTableWidget(0, Columns, this);
  table_->setObjectName("cheques");
  table_->setHorizontalHeaderLabels({qtr("Cuenta"), qtr("Número"), qtr("Comprobante"), qtr("Orden"),
                                     qtr("Beneficiario"), qtr("Valor"), qtr("Fecha"), qtr("Estado"), qtr("Cheque"),
                                     qtr("Aviso"), qtr("Reemplazos"), qtr("Impresiones"), qtr("Motivo"),
                                     qtr("Anulado por"), qtr("Anulado el"), qtr("Reversión")});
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
    b->setAutoDefault(false);
    actions->addWidget(b);
    return b;
  };
  pending_ = button(qtr("Imprimir &pendientes"), "imprimir_pendientes");
  QPushButton* reprint = button(qtr("Re&imprimir"), "reimprimir");
  QPushButton* void_button = button(qtr("&Anular…"), "anular");
  QPushButton* cancel = button(qtr("Cancelar pa&go…"), "cancelar_pago");
  QPushButton* positive = button(qtr("Pago p&ositivo…"), "pago_positivo");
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

  connect(account_, &QComboBox::currentIndexChanged, this, &RegisterWindow::reload);
  connect(from_, &QDateEdit::dateChanged, this, &RegisterWindow::reload);
  connect(until_, &QDateEdit::dateChanged, this, &RegisterWindow::reload);
  connect(state_, &QComboBox::currentIndexChanged, this, &RegisterWindow::reload);
  connect(pending_, &QPushButton::clicked, this, &RegisterWindow::print_pending);
  connect(reprint, &QPushButton::clicked, this, &RegisterWindow::reprint);
  connect(void_button, &QPushButton::clicked, this, [this] { void_selected(false); });
  connect(cancel, &QPushButton::clicked, this, [this] { void_selected(true); });
  connect(positive, &QPushButton::clicked, this, &RegisterWindow::export_positive_pay);
  connect(export_button, &QPushButton::clicked, this, &RegisterWindow::export_csv);
  connect(refresh, &QPushButton::clicked, this, &RegisterWindow::reload);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  reload();
  resize(1200, 600);
  table_->setFocus();
}

void RegisterWindow::fill_accounts(const std::vector<CHQ_Record>& all) {
  const int former = account_->currentIndex();
  const PayAccount chosen = former > 0 ? accounts_[std::size_t(former - 1)] : PayAccount{};
  accounts_.clear();
  for (const CHQ_Record& r : all) {
    const PayAccount a = account_of(r);
    if (std::none_of(accounts_.begin(), accounts_.end(), [&](const PayAccount& b) {
          return a.bank == b.bank && a.branch == b.branch && a.account == b.account;
        }))
      accounts_.push_back(a);
  }
  const QSignalBlocker quiet(account_);
  account_->clear();
  account_->addItem(qtr("Todas las cuentas"));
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
  std::vector<CHQ_Record> all;
  std::string error;
  if (!read_register(c, {}, all, error)) {
    refuse(qtr("Registro de cheques"), qtr("No se pudo leer el registro de cheques:\n") + from_utf8(error));
    all.clear();
  }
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
  if (!state_->currentData().toString().isEmpty()) q.state = state_->currentData().toString().toStdString();
  rows_.clear();
  if (!all.empty() && !read_register(c, q, rows_, error)) {
    refuse(qtr("Registro de cheques"), qtr("No se pudo leer el registro de cheques:\n") + from_utf8(error));
    rows_.clear();
  }
  // The cheques whose check still waits come first, in register order.
  std::stable_partition(rows_.begin(), rows_.end(), waits_for_check);

  const Int64 current = selected() ? Int64(selected()->N_CHEQUE) : 0;
  table_->setRowCount(int(rows_.size()));
  int waiting = 0;
  for (int row = 0; row < int(rows_.size()); ++row) {
    const CHQ_Record& r = rows_[std::size_t(row)];
    const QString cells[] = {account_text(account_of(r)),
                             QString::number(Int64(r.N_CHEQUE)),
                             from_1252(r.N_CBTE.clipped()),
                             from_1252(r.TIPO.clipped()) + ":" + from_1252(r.CNS.clipped()),
                             from_1252(r.BENEFICIARIO.clipped()),
                             money(r.VALOR),
                             day(iso_date(r.FECHA)),
                             from_1252(r.ESTADO.clipped()),
                             from_1252(r.SALIDA_CHEQUE.clipped()),
                             from_1252(r.SALIDA_AVISO.clipped()),
                             links_text(r),
                             QString::number(Long(r.IMPRESIONES)),
                             from_1252(r.MOTIVO.clipped()),
                             from_1252(r.ANULADO_POR.clipped()),
                             from_1252(r.MOMENTO_ANULA.clipped()),
                             from_1252(r.CBTE_REVERSA.clipped())};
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
      table_->setItem(row, col, item);
    }
    if (Int64(r.N_CHEQUE) == current) table_->selectRow(row);
  }
  table_->resizeColumnsToContents();
  show_totals();
  std::string ignored;
  std::vector<std::string> all_waiting;
  const bool known = pending_outputs(c, false, all_waiting, ignored);
  pending_->setText(known ? qtr("Imprimir &pendientes (%1)").arg(all_waiting.size()) : qtr("Imprimir &pendientes"));
  pending_->setEnabled(!known || !all_waiting.empty());
  if (status_->text().isEmpty()) status_->setText(qtr("%1 cheques, %2 por imprimir").arg(rows_.size()).arg(waiting));
}

const CHQ_Record* RegisterWindow::selected() const {
  const QList<QTableWidgetItem*> items = table_->selectedItems();
  if (items.isEmpty()) return nullptr;
  const int row = items.front()->row();
  return row >= 0 && row < int(rows_.size()) ? &rows_[std::size_t(row)] : nullptr;
}

void RegisterWindow::show_status(const QString& line) {
  status_->setText(line);
  reload();
}

void RegisterWindow::refuse(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
  box.setObjectName("aviso");
  box.exec();
}

bool RegisterWindow::granted(const char* process) {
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
    const std::size_t colon = o.find(':');
    PendingOrder p;
    p.kind = o.substr(0, colon);
    p.cns = colon == std::string::npos ? std::string() : o.substr(colon + 1);
    selection.push_back(p);
  }
  last_run_ = launch_run(session_, this, selection, false);
  show_status(tell_run(this, *last_run_));
}

void RegisterWindow::print_pending() {
  std::vector<std::string> orders;
  std::string error;
  if (!pending_outputs(session_.db().connection(), false, orders, error))
    return refuse(qtr("Imprimir pendientes"), qtr("No se pudo leer el registro de cheques:\n") + from_utf8(error));
  if (orders.empty()) return show_status(qtr("No hay cheques pendientes de imprimir"));
  run_orders(orders);
}

void RegisterWindow::reprint() {
  const CHQ_Record* r = selected();
  if (!r) return refuse(qtr("Reimprimir"), qtr("Elija el cheque a reimprimir."));
  std::vector<std::string> orders;
  std::string message;
  const ReprintCheck check = orders_to_reprint(session_.db().connection(),
                                               {utf8(r->TIPO.view()) + ":" + utf8(r->CNS.view())}, orders, message);
  if (check != ReprintCheck::Ready) return refuse(qtr("Reimprimir"), from_utf8(message));
  run_orders(orders);
}

void RegisterWindow::void_selected(bool cancel) {
  const QString title = cancel ? qtr("Cancelar pago") : qtr("Anular cheque");
  const CHQ_Record* r = selected();
  if (!r) return refuse(title, qtr("Elija el cheque."));
  if (!granted(cancel ? "PGW52REVERSA" : "PGW52ANULA")) return;
  const PayAccount a = account_of(*r);
  VoidRequest request{
      {a.bank, a.branch, a.account, Int64(r->N_CHEQUE)}, "", session_.user(), session_.db().identity(), false};
  const QString name = from_utf8(cheque_name(request.cheque));
  const QString order = from_1252(r->TIPO.clipped()) + ":" + from_1252(r->CNS.clipped());
  // A cheque voided without replacement is settled by a reissue or a cancel.
  const bool settling = r->ESTADO.clipped() == kChequeVoid && Int64(r->CHEQUE_NUEVO) == 0 && r->CBTE_REVERSA.blank();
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
    return show_status("");
  }
  QString line = result.already_void ? qtr("Cheque %1 (ya anulado)").arg(name) : qtr("Cheque %1 anulado").arg(name);
  if (cancel)
    line += qtr("; comprobante de reversión %1; la orden %2 puede contabilizarse de nuevo")
                .arg(from_utf8(result.voucher), order);
  if (!result.reissued_as) return show_status(line);
  status_->setText(line + qtr("; la orden %1 lleva ahora el cheque %2").arg(order).arg(result.reissued_as));
  run_orders({result.kind + ":" + result.cns});
}

void RegisterWindow::export_positive_pay() {
  const CHQ_Record* r = selected();
  std::size_t choice = 0;
  if (account_->currentIndex() > 0)
    choice = std::size_t(account_->currentIndex() - 1);
  else if (r)
    for (std::size_t i = 0; i < accounts_.size(); ++i)
      if (account_text(accounts_[i]) == account_text(account_of(*r))) choice = i;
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
  const QDate from = limit(from_), until = limit(until_);
  form->addRow(qtr("Fechas:"),
               new QLabel(QString("%1 a %2").arg(from.isValid() ? from.toString("dd/MM/yyyy") : "(sin límite)",
                                                 until.isValid() ? until.toString("dd/MM/yyyy") : "(sin límite)"),
                          &d));
  auto* only_new = new QCheckBox(qtr("Solo lo que ninguna exportación anterior tuvo (queda recordado)"), &d);
  only_new->setObjectName("solo_nuevos");
  form->addRow(only_new);
  auto* file = new QLineEdit(&d);
  file->setObjectName("archivo");
  const std::filesystem::path folder = std::filesystem::path(session_.settings().tmpfile).parent_path();
  auto suggest = [&] {
    const PayAccount& a = accounts_[std::size_t(account->currentIndex())];
    file->setText(
        from_utf8((folder / ("pago-positivo-" + a.bank + "-" + a.branch + "-" + a.account + ".csv")).string()));
  };
  suggest();
  connect(account, &QComboBox::currentIndexChanged, &d, suggest);
  auto* browse = new QPushButton(qtr("E&xaminar…"), &d);
  browse->setObjectName("examinar");
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(file, 1);
  file_row->addWidget(browse);
  auto* file_label = new QLabel(qtr("&Archivo:"), &d);
  file_label->setBuddy(file);
  form->addRow(file_label, file_row);
  connect(browse, &QPushButton::clicked, &d, [&d, file] {
    QFileDialog chooser(&d, qtr("Archivo de pago positivo"), file->text());
    chooser.setObjectName("elegir_archivo");
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.selectFile(file->text());
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
      file->setText(chooser.selectedFiles().front());
  });
  auto* buttons = new QDialogButtonBox(&d);
  QPushButton* accept = buttons->addButton(qtr("&Exportar"), QDialogButtonBox::AcceptRole);
  accept->setObjectName("aceptar");
  buttons->addButton("&Volver", QDialogButtonBox::RejectRole)->setObjectName("volver");
  connect(file, &QLineEdit::textChanged, accept,
          [accept](const QString& t) { accept->setEnabled(!t.trimmed().isEmpty()); });
  connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  form->addRow(buttons);
  if (d.exec() != QDialog::Accepted) return;

  const PayAccount& a = accounts_[std::size_t(account->currentIndex())];
  const std::string output = file->text().trimmed().toStdString();
  PositivePayRequest request{a, day_of(from), day_of(until), only_new->isChecked()};
  std::size_t count = 0;
  std::string error;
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
  Int64 issued_cents = 0, void_cents = 0;
  int issued = 0, voided = 0;
  for (const CHQ_Record& r : rows_) {
    const bool is_void = r.ESTADO.clipped() == kChequeVoid;
    (is_void ? voided : issued) += 1;
    (is_void ? void_cents : issued_cents) += amount_cents(r.VALOR);
  }
  totals_->setText(QString("%1 · emitidos: %2 por %3 · anulados: %4 por %5")
                       .arg(rows_.size() == 1 ? QString("1 cheque") : QString("%1 cheques").arg(rows_.size()))
                       .arg(issued)
                       .arg(money(double(issued_cents) / 100.0))
                       .arg(voided)
                       .arg(money(double(void_cents) / 100.0)));
}

bool RegisterWindow::write_csv(const QString& path, QString& error) const {
  std::ostringstream text;
  write_cheque_listing(rows_, ListingFormat::Csv, text);
  const std::string bytes = text.str();
  // The whole file or none: a file of that name is replaced only once all is written.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
      !file.commit()) {
    error = file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

void RegisterWindow::export_csv() {
  if (rows_.empty()) return refuse("Exportar CSV", "La lista no tiene cheques que exportar.");
  const std::filesystem::path folder = std::filesystem::path(session_.settings().tmpfile).parent_path();
  QFileDialog chooser(this, "Exportar los cheques de la lista", from_utf8(folder.string()), "CSV (*.csv)");
  chooser.setObjectName("elegir_csv");
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setDefaultSuffix("csv");
  chooser.selectFile("registro-de-cheques.csv");
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  const QString path = chooser.selectedFiles().front();
  QString error;
  if (!write_csv(path, error)) return refuse("Exportar CSV", QString("No se pudo escribir %1: %2").arg(path, error));
  status_->setText(
      QString("%1 en %2")
          .arg(rows_.size() == 1 ? QString("1 cheque exportado") : QString("%1 cheques exportados").arg(rows_.size()),
               path));
}

}  // namespace pgw52::desktop
