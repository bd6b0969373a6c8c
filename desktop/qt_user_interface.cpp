/*
 * Answers the run's messages and questions with modal windows, each of which blocks the caller
 * until the user closes it. Texts are converted on their way to the screen, while a chosen option
 * goes back in its original form.
 */
#include "qt_user_interface.hpp"

#include <QAbstractButton>
#include <QInputDialog>
#include <QStringList>

#include "device_dialog.hpp"
#include "texts.hpp"

namespace pgw52::desktop {

QMessageBox::Icon stock_icon(int icon) {
  switch (icon) {
    case 1: return QMessageBox::Critical;
    case 2: return QMessageBox::Warning;
    case 3: return QMessageBox::Question;
    case 4: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QtUserInterface::QtUserInterface(QWidget* parent, Printer& printer) : parent_(parent), printer_(printer) {}

void QtUserInterface::message(std::string_view text, std::string_view caption, int icon) {
  QMessageBox box(stock_icon(icon), from_1252(caption), from_1252(text), QMessageBox::Ok, parent_);
  box.setObjectName("mensaje");
  box.button(QMessageBox::Ok)->setText(qtr("&Aceptar"));
  box.exec();
}

std::optional<std::string> QtUserInterface::choose(std::string_view title, const std::vector<std::string>& options) {
  QStringList items;
  for (const std::string& o : options) items << from_1252(o);
  bool ok = false;
  const QString picked = QInputDialog::getItem(parent_, from_1252(title), from_1252(title), items, 0, false, &ok);
  if (!ok) return std::nullopt;
  // The picked text is looked up by position so that the caller gets its own string back, not the
  // converted one. If two options look alike on the screen, the first is returned.
  return options.at(std::size_t(items.indexOf(picked)));
}

std::optional<DeviceChoice> QtUserInterface::choose_device(std::string_view title,
                                                           const std::vector<std::string>& destinations, short copies) {
  DeviceDialog dialog(from_1252(title), destinations, copies, printer_.current_name(), parent_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The printer changes only after the dialog is accepted, and an empty name leaves the current
  // one in place.
  if (!dialog.printer().empty()) printer_.select(dialog.printer());
  return DeviceChoice{dialog.destination(), dialog.copies()};
}

std::optional<bool> QtUserInterface::confirm(std::string_view question) {
  QMessageBox box(QMessageBox::Question, "pgw52", from_1252(question), QMessageBox::Yes | QMessageBox::No, parent_);
  box.button(QMessageBox::Yes)->setText(qtr("&Sí"));
  box.button(QMessageBox::No)->setText(qtr("&No"));
  // Escape counts as No, because it is the one button with a No role. This version therefore
  // always returns a value.
  return box.exec() == QMessageBox::Yes;
}

}  // namespace pgw52::desktop
