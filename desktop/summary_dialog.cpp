/*
 * Presents the result of a finished run as a table with totals, and the failure reasons in a
 * second dialog. The constructor walks report.selection and report.outcome.orders side by side:
 * the same index means the same order in both, and at() throws if the outcomes are fewer. The
 * helper functions turn an outcome into its text, amount and reason, so the table, the total and
 * the reasons dialog agree. The report is kept by reference, because show_reasons() reads it again
 * later; the caller must keep it alive as long as the dialog.
 */
#include "summary_dialog.hpp"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "services/montoesc.hpp"
#include "texts.hpp"

namespace pgw52::desktop {
namespace {

QString order_name(const PendingOrder& o) { return from_utf8(o.kind) + ":" + from_utf8(o.cns); }

}  // namespace

QString outcome_text(const OrderOutcome& outcome) {
  // There is no default label, so a compiler can warn when a new state is not handled. NotReached
  // leaves the switch and takes the final return.
  switch (outcome.state) {
    case OrderState::Printed: return qtr("Impresa");
    case OrderState::NotPrinted: return qtr("No impresa");
    case OrderState::Failed: return qtr("Fallida");
    case OrderState::NotReached: break;
  }
  return qtr("No alcanzada");
}

double cheque_amount(const OrderOutcome& outcome) { return round_units(outcome.amount); }

// Rounds each cheque before adding, so the total equals the sum of the amounts on the cheques;
// rounding only the finished sum could differ from it. Orders that were posted but not printed are
// left out.
double printed_total(const RunReport& report) {
  double total = 0;
  for (const OrderOutcome& o : report.outcome.orders)
    if (o.state == OrderState::Printed) total += cheque_amount(o);
  return total;
}

// An empty reason gets a placeholder, so a failed order doesn't appear with no explanation.
// Callers decide first whether the state calls for a reason at all.
QString reason_text(const OrderOutcome& outcome) {
  if (outcome.reason.empty()) return qtr("(sin línea en el registro de errores)");
  return from_utf8(outcome.reason);
}

SummaryDialog::SummaryDialog(const RunReport& report, QWidget* parent) : QDialog(parent), report_(report) {
  setObjectName("resumen");
  setWindowTitle(qtr("Resumen de la corrida"));
  auto* layout = new QVBoxLayout(this);
  totals_ = new QLabel(this);
  totals_->setObjectName("totales");
  totals_->setText(qtr("Destino: %1 — impresas: %2 · fallidas: %3 · no alcanzadas: %4")
                       .arg(from_utf8(report.destination))
                       .arg(report.printed())
                       .arg(report.failed())
                       .arg(report.not_reached()));
  // Checks the printer did not get stay pending in the register, for a later reprint.
  if (report.not_printed() > 0)
    totals_->setText(totals_->text() + qtr(" · sin imprimir: %1").arg(report.not_printed()));
  layout->addWidget(totals_);

  // Reason is the last value of Column, so Reason + 1 is the number of columns, 7. The header
  // labels below must stay in the order of that enumeration.
  table_ = new QTableWidget(int(report.selection.size()), Reason + 1, this);
  table_->setObjectName("ordenes");
  table_->setHorizontalHeaderLabels({qtr("Orden"), qtr("Proveedor"), qtr("Cheque"), qtr("Comprobante"), qtr("Valor"),
                                     qtr("Resultado"), qtr("Motivo")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  for (std::size_t i = 0; i < report.selection.size(); ++i) {
    const PendingOrder& o = report.selection[i];
    const OrderOutcome& outcome = report.outcome.orders.at(i);
    const int row = int(i);
    table_->setItem(row, Order, new QTableWidgetItem(order_name(o)));
    table_->setItem(row, Supplier, new QTableWidgetItem(from_utf8(o.supplier)));
    // A committed order has the cheque and voucher the run gave it and the amount its cheque carries.
    auto* cheque = new QTableWidgetItem(outcome.committed ? from_utf8(outcome.cheque) : QString());
    cheque->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(row, Cheque, cheque);
    table_->setItem(row, Voucher, new QTableWidgetItem(outcome.committed ? from_utf8(outcome.voucher) : QString()));
    // An order that was not committed has no cheque amount, so the amount it was selected with is
    // shown instead, without rounding.
    auto* amount = new QTableWidgetItem(money(outcome.committed ? cheque_amount(outcome) : o.amount));
    amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(row, Amount, amount);
    table_->setItem(row, Outcome, new QTableWidgetItem(outcome_text(outcome)));
    // Printed and unreached orders keep an empty cell; without this test reason_text() would give
    // them its placeholder.
    const bool has_reason = outcome.state == OrderState::Failed || outcome.state == OrderState::NotPrinted;
    const QString why = has_reason ? reason_text(outcome) : QString();
    // The cell holds only the first line, to keep the row one line high, and the tooltip has the
    // full text. A reason of "A", a line break and "B" shows "A" in the table.
    table_->setItem(row, Reason, new QTableWidgetItem(why.section('\n', 0, 0)));
    table_->item(row, Reason)->setToolTip(why);
  }
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_, 1);

  printed_ = new QLabel(this);
  printed_->setObjectName("total_impreso");
  printed_->setAlignment(Qt::AlignRight);
  QFont bold = printed_->font();
  bold.setBold(true);
  printed_->setFont(bold);
  printed_->setText(
      qtr("Cheques impresos: %1 · Total impreso: %2").arg(report.printed()).arg(money(printed_total(report))));
  layout->addWidget(printed_);

  if (!report.notes.empty()) {
    QStringList notes;
    for (const std::string& n : report.notes) notes << from_utf8(n);
    auto* heading = new QLabel(qtr("Avisos de la corrida:"), this);
    auto* view = new QPlainTextEdit(notes.join("\n"), this);
    view->setObjectName("avisos");
    view->setReadOnly(true);
    view->setMaximumHeight(90);
    layout->addWidget(heading);
    layout->addWidget(view);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(qtr("&Cerrar"));
  buttons->button(QDialogButtonBox::Close)->setObjectName("cerrar");
  reasons_ = buttons->addButton(qtr("Ver &motivos"), QDialogButtonBox::ActionRole);
  reasons_->setObjectName("motivos");
  // show_reasons() lists failed orders only, so without any the button would open an empty text.
  // The reasons of orders that were not printed are in the table's tooltips.
  reasons_->setEnabled(report.failed() > 0);
  connect(reasons_, &QPushButton::clicked, this, &SummaryDialog::show_reasons);
  // The Close button has the reject role, so pressing it emits rejected() and not accepted().
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(820, 360);
}

// Builds one block per failed order: a heading with order and supplier, the full reason, and an
// empty line as separator. trimmed() removes the separator left after the last block.
void SummaryDialog::show_reasons() {
  QStringList text;
  for (std::size_t i = 0; i < report_.selection.size(); ++i) {
    const OrderOutcome& outcome = report_.outcome.orders.at(i);
    if (outcome.state != OrderState::Failed) continue;
    text << order_name(report_.selection[i]) + " — " + from_utf8(report_.selection[i].supplier);
    text << reason_text(outcome);
    text << QString();
  }
  // The dialog lives on the stack and exec() blocks until it closes, so its child widgets are
  // destroyed with it on return.
  QDialog box(this);
  box.setObjectName("motivos_fallidas");
  box.setWindowTitle(qtr("Motivos de las órdenes fallidas"));
  auto* layout = new QVBoxLayout(&box);
  auto* view = new QPlainTextEdit(text.join("\n").trimmed(), &box);
  view->setObjectName("texto");
  view->setReadOnly(true);
  layout->addWidget(view);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
  buttons->button(QDialogButtonBox::Close)->setText(qtr("&Cerrar"));
  connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  layout->addWidget(buttons);
  box.resize(640, 300);
  box.exec();
}

}  // namespace pgw52::desktop
