/*
 * Keeps the pending orders and their check marks in two parallel vectors, where position i of one
 * belongs to position i of the other, and serves them to Qt views as a table. A check changes
 * through set_checked, whether it is called directly or reached from a view through setData, and
 * the change is announced both to the views and by checks_changed. The filter model sits between
 * this table and a view: its setters store a condition and have the rows tested again. Filtering
 * hides rows without clearing their checks, so the selection and its totals include hidden orders.
 */
#include "pending_model.hpp"

#include <set>

#include "texts.hpp"
#include "platform/messages.hpp"

namespace pgw52::desktop {
namespace {

// Letters without their accents, for a search that finds "Papelería" with "papeleria".
QString plain(const QString& text) {
  // Form D splits "í" into "i" and a combining accent, which is a Mark_NonSpacing character and is
  // dropped by the loop; "ñ" becomes "n" in the same way.
  QString out;
  for (const QChar c : text.normalized(QString::NormalizationForm_D))
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  return out;
}

}  // namespace

void PendingModel::set_orders(std::vector<PendingOrder> orders) {
  // Checks are carried over by kind and cns, not by row: an order checked at row 3 stays checked
  // when the new list has it at row 0. They must be gathered before orders_ is replaced.
  std::set<std::pair<std::string, std::string>> kept;
  for (std::size_t i = 0; i < orders_.size(); ++i)
    if (checked_[i]) kept.emplace(orders_[i].kind, orders_[i].cns);
  beginResetModel();
  orders_ = std::move(orders);
  checked_.assign(orders_.size(), false);
  for (std::size_t i = 0; i < orders_.size(); ++i) checked_[i] = kept.contains({orders_[i].kind, orders_[i].cns});
  endResetModel();
  // The reset reaches the views only as a new table. A checked order that left the list changes
  // the count and amount, so their listeners need this signal too.
  emit checks_changed();
}

void PendingModel::set_checked(int row, bool on) {
  // An unchanged value emits nothing, so a listener that sets the same check again cannot start a
  // loop of signals.
  if (row < 0 || row >= rowCount() || checked_[std::size_t(row)] == on) return;
  checked_[std::size_t(row)] = on;
  const QModelIndex i = index(row, Check);
  emit dataChanged(i, i, {Qt::CheckStateRole});
  emit checks_changed();
}

std::vector<PendingOrder> PendingModel::selection() const {
  std::vector<PendingOrder> out;
  for (std::size_t i = 0; i < orders_.size(); ++i)
    if (checked_[i]) out.push_back(orders_[i]);
  return out;
}

int PendingModel::checked_count() const {
  int n = 0;
  for (const bool c : checked_) n += c;
  return n;
}

double PendingModel::checked_amount() const {
  double total = 0;
  for (std::size_t i = 0; i < orders_.size(); ++i)
    if (checked_[i]) total += orders_[i].amount;
  return total;
}

int PendingModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(orders_.size()); }

int PendingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

QVariant PendingModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const PendingOrder& o = order(index.row());
  if (role == Qt::CheckStateRole && index.column() == Check) return checked(index.row()) ? Qt::Checked : Qt::Unchecked;
  if (role == Qt::TextAlignmentRole && index.column() == Amount) return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role == Qt::ToolTipRole && index.column() == Supplier) return from_utf8(o.supplier_id);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case Kind: return o.kind == "N" ? qtr("Individual") : qtr("Global");
    case Order: return from_utf8(o.cns);
    case Supplier: return o.supplier.empty() ? from_utf8(o.supplier_id) : from_utf8(o.supplier);
    case Date: return day(o.date);
    case Amount: return money(o.amount);
    case Bank:
      if (o.bank.empty()) return qtr("(sin detalle)");
      if (o.bank_name.empty()) return from_utf8(o.bank) + qtr(" (banco no registrado)");
      return from_utf8(o.bank + " " + o.bank_name);
    default: return {};
  }
}

bool PendingModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != Check || role != Qt::CheckStateRole) return false;
  set_checked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags PendingModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == Check) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant PendingModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const names[] = {"",          N_("Tipo"),  N_("Orden"),        N_("Proveedor"),
                                      N_("Fecha"), N_("Valor"), N_("Banco pagador")};
  return section == 0 ? QString() : qtr(names[section]);
}

void PendingFilterModel::set_bank(const QString& bank) {
  bank_ = bank;
  invalidateFilter();
}

void PendingFilterModel::set_dates(const QDate& from, const QDate& until) {
  from_ = from;
  until_ = until;
  invalidateFilter();
}

void PendingFilterModel::set_text(const QString& text) {
  // Stored already trimmed and without accents, because filterAcceptsRow compares it as it is and
  // treats only the order's side.
  text_ = plain(text.trimmed());
  invalidateFilter();
}

bool PendingFilterModel::filterAcceptsRow(int row, const QModelIndex&) const {
  const auto* model = static_cast<const PendingModel*>(sourceModel());
  const PendingOrder& o = model->order(row);
  if (!bank_.isEmpty() && from_utf8(o.bank) != bank_) return false;
  // Both limits are inclusive. An order whose date does not parse is dropped as soon as one limit
  // is set, and passes the date tests when neither is.
  const QDate d = QDate::fromString(from_utf8(o.date), Qt::ISODate);
  if (from_.isValid() && (!d.isValid() || d < from_)) return false;
  if (until_.isValid() && (!d.isValid() || d > until_)) return false;
  if (text_.isEmpty()) return true;
  // The three fields are joined by spaces into one string, so a search may run from the end of one
  // field into the next.
  const QString seen = plain(from_utf8(o.cns + " " + o.supplier + " " + o.supplier_id));
  return seen.contains(text_, Qt::CaseInsensitive);
}

}  // namespace pgw52::desktop
