/*
 * Builds the dialog from the offered destinations, preselecting what QSettings remembers from the
 * last accepted choice. The radio buttons carry the index of their destination as id, and
 * destination() turns the checked id back into the original word, so the labels can change without
 * touching the result. done() writes the choices back for the next dialog.
 */
#include "device_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

#include "data/destination.hpp"
#include "decimal_spin_box.hpp"
#include "printer_choice.hpp"
#include "texts.hpp"

namespace pgw52::desktop {
namespace {

// What each destination does, for the clerk choosing it.
QString explained(const std::string& word) {
  const Destination destination = Destination::parse(word);
  // A word that parse does not know is shown as it is, so it can still be chosen.
  if (!destination.known()) return from_1252(word);
  switch (destination.kind()) {
    case DestinationKind::Printer: return qtr("&Impresora: vista previa y luego la impresora elegida");
    case DestinationKind::Disk: return qtr("&Disco: archivo de impresión de la impresora de disco");
    case DestinationKind::File: return qtr("&Archivo: archivo .kvt de la corrida");
    case DestinationKind::Metafile: return qtr("&MetaFile: páginas numeradas y su lista para otro programa");
    case DestinationKind::Email: return qtr("&Email: páginas numeradas y aviso de pago a cada proveedor");
  }
  return from_1252(word);
}

}  // namespace

DeviceDialog::DeviceDialog(const QString& title, const std::vector<std::string>& destinations, short copies,
                           const std::string& printer, QWidget* parent)
    : QDialog(parent), destinations_(destinations) {
  setObjectName("dispositivo");
  setWindowTitle(qtr("Dispositivo de salida"));
  auto* layout = new QVBoxLayout(this);

  auto* group = new QGroupBox(title, this);
  auto* group_layout = new QVBoxLayout(group);
  choice_ = new QButtonGroup(this);
  QSettings settings;
  // With nothing remembered yet, the first of destination_words() is looked for among the offered
  // ones.
  const QString last = settings.value("dispositivo/destino", from_1252(destination_words().front())).toString();
  for (std::size_t i = 0; i < destinations_.size(); ++i) {
    auto* b = new QRadioButton(explained(destinations_[i]), group);
    b->setObjectName(from_1252(destinations_[i]));
    // The id must stay the index into destinations_, because destination() looks the word up by
    // it.
    choice_->addButton(b, int(i));
    group_layout->addWidget(b);
    // The first button is checked at once and a later match takes over, as the group is exclusive:
    // with the third word remembered, the first is checked, then the third. A remembered word that
    // is not offered leaves the first checked.
    if (from_1252(destinations_[i]) == last || i == 0) b->setChecked(true);
  }
  layout->addWidget(group);

  auto* form = new QFormLayout;
  copies_ = new DecimalSpinBox(this);
  copies_->setObjectName("copias");
  // 32767 is the largest value of a 16-bit short, so the cast in copies() loses nothing.
  copies_->setRange(1, 32767);
  // Zero or a negative number of copies from the caller becomes 1.
  copies_->setValue(copies < 1 ? 1 : copies);
  form->addRow(qtr("&Copias:"), copies_);
  const PrinterChoice choice =
      printer_choice(this, {settings.value("dispositivo/impresora").toString(), from_utf8(printer)});
  printer_ = choice.printers;
  printer_note_ = choice.note;
  form->addRow(qtr("Im&presora:"), printer_);
  form->addRow(QString(), printer_note_);
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(qtr("Aceptar"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName("aceptar");
  buttons->button(QDialogButtonBox::Cancel)->setText(qtr("Cancelar"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelar");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // No button is checked when destinations is empty, hence the test.
  if (QAbstractButton* b = choice_->checkedButton()) b->setFocus();
}

std::string DeviceDialog::destination() const {
  // checkedId is -1 when nothing is checked, which gives the empty word instead of an index out of
  // range.
  const int id = choice_->checkedId();
  return id < 0 ? std::string() : destinations_.at(std::size_t(id));
}

short DeviceDialog::copies() const { return short(copies_->value()); }

std::string DeviceDialog::printer() const { return printer_->currentText().toStdString(); }

// Accepting and rejecting both come through here, so one test keeps a cancelled choice from
// replacing the remembered one.
void DeviceDialog::done(int result) {
  if (result == QDialog::Accepted) {
    QSettings settings;
    settings.setValue("dispositivo/destino", from_1252(destination()));
    // An empty name is not stored, so accepting while no printer is offered keeps the one
    // remembered earlier.
    if (!printer_->currentText().isEmpty()) settings.setValue("dispositivo/impresora", printer_->currentText());
  }
  QDialog::done(result);
}

}  // namespace pgw52::desktop
