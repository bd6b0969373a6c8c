// The printers of the print server offered in a combo box, with a note under
// it when the server does not answer or has none.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QString>

namespace pgw52::desktop {

struct PrinterChoice {
  QComboBox* printers;
  QLabel* note;  // hidden when there is nothing to say
};

// Offers first the first of `preferred` that the server has.
PrinterChoice printer_choice(QWidget* parent, std::initializer_list<QString> preferred);

}  // namespace pgw52::desktop
