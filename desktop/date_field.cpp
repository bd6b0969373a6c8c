/*
 * Makes date editors whose minimum, 1 January 1900, doubles as the unset state, so limit must
 * compare with minimumDate before a date is used.
 */
#include "date_field.hpp"
#include "texts.hpp"

namespace pgw52::desktop {

QDateEdit* open_date(QWidget* parent, const char* name) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(name);
  d->setCalendarPopup(true);
  d->setDisplayFormat("dd/MM/yyyy");
  d->setMinimumDate(QDate(1900, 1, 1));
  d->setSpecialValueText(qtr("(sin límite)"));
  d->setDate(d->minimumDate());
  return d;
}

QDate limit(const QDateEdit* d) { return d->date() == d->minimumDate() ? QDate() : d->date(); }

}  // namespace pgw52::desktop
