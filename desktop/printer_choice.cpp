/*
 * Fills a combo box with the printers the server lists, selects one of them and explains an empty
 * or failed list in a label.
 */
#include "printer_choice.hpp"

#include "platform/cups_printer.hpp"
#include "texts.hpp"

namespace pgw52::desktop {

PrinterChoice printer_choice(QWidget* parent, std::initializer_list<QString> preferred) {
  PrinterChoice c{new QComboBox(parent), new QLabel(parent)};
  c.printers->setObjectName("impresora");
  c.note->setObjectName("nota_impresora");
  c.note->setWordWrap(true);
  const CupsPrinters listed = cups_printers();
  for (const std::string& name : listed.names) c.printers->addItem(from_utf8(name));
  // findText needs the exact name and gives -1 when it is absent. If no preferred name is listed,
  // the combo box stays on its first printer.
  for (const QString& name : preferred)
    if (const int offered = c.printers->findText(name); offered >= 0) {
      c.printers->setCurrentIndex(offered);
      break;
    }
  // A failed query is tested first, since its list may be empty too and would then be reported as
  // a server without printers.
  if (!listed.ok)
    c.note->setText(from_utf8(listed.message));
  else if (listed.names.empty())
    c.note->setText(qtr("El servidor de impresoras no tiene impresoras"));
  c.note->setVisible(!c.note->text().isEmpty());
  return c;
}

}  // namespace pgw52::desktop
