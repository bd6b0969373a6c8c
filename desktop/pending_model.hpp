// The orders waiting to be paid as a table with a check box per order, and
// the filter of the selection window (paying bank, date range, text).
#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QSortFilterProxyModel>

#include <vector>

#include "register/pending_orders.hpp"

namespace pgw52::desktop {

class PendingModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Check, Kind, Order, Supplier, Date, Amount, Bank, Columns };

  explicit PendingModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // A new list; an order that stays in it keeps its check (a posted order leaves the list).
  void set_orders(std::vector<PendingOrder> orders);
  const PendingOrder& order(int row) const { return orders_.at(std::size_t(row)); }
  bool checked(int row) const { return checked_.at(std::size_t(row)); }
  void set_checked(int row, bool on);

  // The checked orders in list order, and their count and amount.
  std::vector<PendingOrder> selection() const;
  int checked_count() const;
  double checked_amount() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  void checks_changed();

 private:
  std::vector<PendingOrder> orders_;
  std::vector<bool> checked_;
};

class PendingFilterModel final : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit PendingFilterModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}

  // A blank bank, a null date and an empty text do not narrow the list.
  void set_bank(const QString& bank);
  void set_dates(const QDate& from, const QDate& until);
  void set_text(const QString& text);

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

 private:
  QString bank_;
  QDate from_, until_;
  QString text_;
};

}  // namespace pgw52::desktop
