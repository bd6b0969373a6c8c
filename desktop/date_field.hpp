// A date field of a filter whose lowest value stands for "no limit".
#pragma once

#include <QDate>
#include <QDateEdit>

namespace pgw52::desktop {

QDateEdit* open_date(QWidget* parent, const char* name);
// The field's date, or a null date for "no limit".
QDate limit(const QDateEdit* d);

}  // namespace pgw52::desktop
