/*
 * Lets the user try offsets and scales for one printer against pictures of the calibration sheet
 * and of a sample check, print the sheet, and copy the values as configuration lines. Choosing a
 * printer loads its configured values into the four boxes and then runs trial_changed, which
 * judges them, redraws both pictures and rewrites the lines; editing a box goes straight to that
 * step. The boxes themselves hold the trial, so printing reads the same values as the pictures.
 * The configuration is not written here: QSettings keeps the window's geometry and the last
 * printer.
 */
#include "calibration_dialog.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QSettings>
#include <QShortcut>
#include <QVBoxLayout>

#include "config/calibration_options.hpp"
#include "decimal_spin_box.hpp"
#include "document/calibration_sheet.hpp"
#include "document/check_report_layout.hpp"
#include "platform/report/cairo_page_renderer.hpp"
#include "preview_dialog.hpp"
#include "printer_choice.hpp"
#include "sample_check.hpp"
#include "sheet_printing.hpp"
#include "texts.hpp"

namespace pgw52::desktop {
namespace {

constexpr int kLargestOffset = 32767;

// A scale as TOML reads it back as a number with a fraction: "1.0", "0.9985".
QString toml_real(double v) {
  // Six decimals, then the trailing zeros go: 0.9985 passes through "0.998500", and 1 stops at
  // "1.0", since the loop spares a zero right after the point. QString::number writes a point in
  // any locale, as TOML needs.
  QString text = QString::number(v, 'f', 6);
  while (text.endsWith('0') && !text.endsWith(".0")) text.chop(1);
  return text;
}

// Quotes the name as a TOML key, so that a dot or a space in it does not split or break the table
// header. Backslashes are doubled first; the other way round, those put before the quotes would be
// doubled too.
QString toml_quoted(const QString& name) {
  QString escaped = name;
  escaped.replace('\\', "\\\\").replace('"', "\\\"");
  return '"' + escaped + '"';
}

QString signed_number(long v) { return (v > 0 ? "+" : "") + QString::number(v); }

QLabel* preview_label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  l->setFrameShape(QFrame::Box);
  return l;
}

// The check with the pre-printed form's boxes over it, where the form has them:
// what the calibration moves is the check's values against these boxes.
QImage with_form_boxes(const QImage& check, FontLibrary& fonts) {
  // The copy shares its pixels until the painter starts on it, so the caller's image stays without
  // boxes.
  QImage shown = check;
  QPainter paint(&shown);
  paint.setPen(QPen(QColor(40, 110, 200), 1));
  // Box edges are in thousandths of an inch: at 100 dpi the factor is 0.1, and a box 2000 wide
  // takes 200 pixels. No calibration enters, so the boxes stay put while the check moves.
  const double scale = CalibrationDialog::kPreviewDpi / 1000.0;
  for (const ControlBox& b : check_region_boxes(fonts))
    paint.drawRect(QRectF(b.left * scale, b.top * scale, (b.right - b.left) * scale, (b.bottom - b.top) * scale));
  return shown;
}

}  // namespace

// For a printer Caja with offsets 10 and -5 and scales 1 and 0.9985, the header is
// [calibration."Caja"] and the values are 10, -5, 1.0 and 0.9985.
QString calibration_lines(const QString& printer, const PageCalibration& c) {
  return QString("[calibration.%1]\noffset_x = %2\noffset_y = %3\nscale_x = %4\nscale_y = %5\n")
      .arg(toml_quoted(printer))
      .arg(c.offset_x)
      .arg(c.offset_y)
      .arg(toml_real(c.scale_x), toml_real(c.scale_y));
}

CalibrationDialog::CalibrationDialog(const config::RunRequest& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName("calibracion");
  setWindowTitle(qtr("Calibrar impresora"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  auto* layout = new QHBoxLayout(this);

  auto* side = new QVBoxLayout;
  auto* form = new QFormLayout;
  QSettings remembered;
  const PrinterChoice choice =
      printer_choice(this, {remembered.value("calibracion/impresora").toString(), from_utf8(settings.printer)});
  printer_ = choice.printers;
  printer_note_ = choice.note;
  form->addRow(qtr("Im&presora:"), printer_);
  form->addRow(QString(), printer_note_);
  configured_ = new QLabel(this);
  configured_->setObjectName("configurada");
  configured_->setWordWrap(true);
  form->addRow(qtr("Configurada:"), configured_);

  auto offset_box = [this](const char* name) {
    auto* s = new DecimalSpinBox(this);
    s->setObjectName(name);
    s->setRange(-kLargestOffset, kLargestOffset);
    s->setSingleStep(10);
    s->setSuffix(qtr(" milésimas"));
    s->setToolTip(qtr("Milésimas de pulgada; positivo: a la derecha o hacia abajo"));
    return s;
  };
  // The range leaves out zero and negative scales, which would collapse or mirror the page. The
  // last of the four decimals moves a point 8500 thousandths from the corner by 0.85 of a
  // thousandth, less than one offset unit.
  auto scale_box = [this](const char* name) {
    auto* s = new QDoubleSpinBox(this);
    s->setObjectName(name);
    s->setDecimals(4);
    s->setRange(0.01, 10.0);
    s->setSingleStep(0.001);
    s->setToolTip(qtr("Desde la esquina superior izquierda del papel; 1 no cambia nada"));
    return s;
  };
  offset_x_ = offset_box("offset_x");
  offset_y_ = offset_box("offset_y");
  scale_x_ = scale_box("scale_x");
  scale_y_ = scale_box("scale_y");
  form->addRow(qtr("Desplazamiento &x:"), offset_x_);
  form->addRow(qtr("Desplazamiento &y:"), offset_y_);
  form->addRow(qtr("&Escala x:"), scale_x_);
  form->addRow(qtr("E&scala y:"), scale_y_);
  side->addLayout(form);

  refusal_ = new QLabel(this);
  refusal_->setObjectName("rechazo");
  refusal_->setWordWrap(true);
  refusal_->setStyleSheet("color: #b00000; font-weight: bold;");
  side->addWidget(refusal_);

  auto* actions = new QHBoxLayout;
  auto* reset = new QPushButton(qtr("&Restablecer"), this);
  reset->setObjectName("restablecer");
  reset->setToolTip(qtr("Vuelve a la calibración configurada de la impresora"));
  print_ = new QPushButton(qtr("&Imprimir hoja"), this);
  print_->setObjectName("imprimir");
  print_->setToolTip(qtr("Imprime la hoja de calibración con estos valores (") +
                     QKeySequence(QKeySequence::Print).toString(QKeySequence::NativeText) + ")");
  actions->addWidget(reset);
  actions->addStretch();
  actions->addWidget(print_);
  side->addLayout(actions);
  result_ = new QLabel(this);
  result_->setObjectName("resultado");
  result_->setWordWrap(true);
  side->addWidget(result_);

  auto* keep = new QGroupBox(qtr("Para el archivo de configuración"), this);
  auto* keep_layout = new QVBoxLayout(keep);
  auto* keep_note = new QLabel(
      qtr("Cuando los marcos de la hoja caigan en las casillas del cheque, ponga estas líneas en el archivo de "
          "configuración de pgw52 (en lugar de las que tenga esa impresora):"),
      keep);
  keep_note->setWordWrap(true);
  lines_ = new QPlainTextEdit(keep);
  lines_->setObjectName("lineas");
  lines_->setReadOnly(true);
  lines_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Room for six lines: the five of calibration_lines and the empty one after its last line break.
  lines_->setFixedHeight(lines_->fontMetrics().lineSpacing() * 6 + 12);
  copy_ = new QPushButton(qtr("&Copiar"), keep);
  copy_->setObjectName("copiar");
  keep_layout->addWidget(keep_note);
  keep_layout->addWidget(lines_);
  keep_layout->addWidget(copy_, 0, Qt::AlignRight);
  side->addWidget(keep);
  side->addStretch();
  auto* close = new QPushButton(qtr("Ce&rrar"), this);
  close->setObjectName("cerrar");
  side->addWidget(close, 0, Qt::AlignRight);
  auto* side_panel = new QWidget(this);
  side_panel->setLayout(side);
  side_panel->setMinimumWidth(340);
  layout->addWidget(side_panel);

  auto preview = [this](const QString& title, QLabel* image, const QString& caption) {
    auto* group = new QGroupBox(title, this);
    auto* l = new QVBoxLayout(group);
    l->addWidget(image);
    auto* under = new QLabel(caption, group);
    under->setWordWrap(true);
    l->addWidget(under);
    return group;
  };
  sheet_ = preview_label(this, "vista_hoja");
  check_ = preview_label(this, "vista_cheque");
  layout->addWidget(preview(qtr("Hoja de calibración"), sheet_, qtr("La hoja que imprime «Imprimir hoja»")));
  layout->addWidget(preview(qtr("Cheque con esta calibración"), check_, qtr("En azul, las casillas del formulario")));

  // Connected only now that the widgets the slots touch exist; a change of the printer list before
  // this point does not reach them.
  connect(printer_, &QComboBox::currentIndexChanged, this, &CalibrationDialog::printer_chosen);
  for (QSpinBox* s : {offset_x_, offset_y_})
    connect(s, &QSpinBox::valueChanged, this, &CalibrationDialog::trial_changed);
  for (QDoubleSpinBox* s : {scale_x_, scale_y_})
    connect(s, &QDoubleSpinBox::valueChanged, this, &CalibrationDialog::trial_changed);
  connect(reset, &QPushButton::clicked, this, &CalibrationDialog::printer_chosen);
  connect(print_, &QPushButton::clicked, this, &CalibrationDialog::print_sheet);
  // click() does nothing on a disabled button, so the shortcut cannot print refused values.
  connect(new QShortcut(QKeySequence::Print, this), &QShortcut::activated, print_, &QPushButton::click);
  connect(copy_, &QPushButton::clicked, this, [this] {
    if (copy_->isEnabled()) QApplication::clipboard()->setText(lines_->toPlainText());
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  if (!restoreGeometry(remembered.value("calibracion/ventana").toByteArray())) adjustSize();
  // No signal has filled the boxes and pictures yet, so the first filling is called by hand.
  printer_chosen();
  offset_x_->setFocus();
  offset_x_->selectAll();
}

// Runs however the dialog was closed. With no printer in the list, the name remembered before is
// kept rather than overwritten by an empty one.
CalibrationDialog::~CalibrationDialog() {
  QSettings remembered;
  remembered.setValue("calibracion/ventana", saveGeometry());
  if (!printer_->currentText().isEmpty()) remembered.setValue("calibracion/impresora", printer_->currentText());
}

std::string CalibrationDialog::printer() const { return printer_->currentText().toStdString(); }

PageCalibration CalibrationDialog::configured() const { return settings_.calibrations.of(printer()); }

PageCalibration CalibrationDialog::trial() const {
  return PageCalibration{Long(offset_x_->value()), Long(offset_y_->value()), scale_x_->value(), scale_y_->value()};
}

// The trial goes along only when it differs from the configured calibration: with offset x
// configured as 10 and the rest equal, a box at 10 gives nullopt and a box at 20 gives both
// calibrations.
CalibrationSheet CalibrationDialog::trial_sheet() const {
  const PageCalibration t = trial(), c = configured();
  return calibration_sheet(SheetValues{printer(), c, t == c ? std::nullopt : std::optional(t)}, FontLibrary::shared());
}

void CalibrationDialog::printer_chosen() {
  const PageCalibration c = configured();
  {
    // Without the blockers each setValue that changes a box would run trial_changed, on a mix of
    // the old printer's values and the new one's. They end with this block, and one call below
    // does the work for all four.
    const QSignalBlocker a(offset_x_), b(offset_y_), d(scale_x_), e(scale_y_);
    offset_x_->setValue(int(c.offset_x));
    offset_y_->setValue(int(c.offset_y));
    scale_x_->setValue(c.scale_x);
    scale_y_->setValue(c.scale_y);
  }
  configured_->setText(qtr("desplazamiento x %1, y %2 milésimas; escala x %3, y %4")
                           .arg(signed_number(c.offset_x), signed_number(c.offset_y))
                           .arg(c.scale_x)
                           .arg(c.scale_y));
  // The message of an earlier print does not outlive a change of printer or a reset; editing a box
  // leaves it.
  result_->clear();
  trial_changed();
}

void CalibrationDialog::trial_changed() {
  const PageCalibration t = trial();
  // An empty answer means that the values are usable; any other text is the reason, and it
  // switches off printing and copying below.
  const std::string why = check_report_off_paper(t, settings_.landscape);
  // The refusal names the control and the edge it would cross, as `pgw52 calibrate` does.
  refusal_->setText(why.empty() ? QString()
                                : qtr("Con esta calibración un control del cheque queda fuera del papel: %1. "
                                      "No se puede usar.")
                                      .arg(from_utf8(why)));
  refusal_->setVisible(!why.empty());
  print_->setEnabled(why.empty() && printer_->count() > 0);
  // Values that are refused are not offered for the configuration file either.
  copy_->setEnabled(why.empty());
  lines_->setEnabled(why.empty());

  FontLibrary& fonts = FontLibrary::shared();
  // Both pictures are drawn for refused values too, so the user can see the effect of what was
  // refused. The sheet uses the calibration it carries in printed_with, the check always the
  // trial.
  const CalibrationSheet sheet = trial_sheet();
  sheet_image_ = to_qimage(draw_page_image(sheet.page, fonts, kPreviewDpi, sheet.printed_with, sheet.strokes));
  check_image_ = to_qimage(draw_page_image(sample_check_page(fonts), fonts, kPreviewDpi, t));
  sheet_->setPixmap(QPixmap::fromImage(sheet_image_));
  check_->setPixmap(QPixmap::fromImage(with_form_boxes(check_image_, fonts)));
  lines_->setPlainText(calibration_lines(printer_->currentText(), t));
}

void CalibrationDialog::print_sheet() {
  if (!print_->isEnabled()) return;
  // Built anew from the boxes, by the same function as the picture, so the paper gets the values
  // on show.
  const CalibrationSheet sheet = trial_sheet();
  Printer to;
  to.select(printer());
  const PrintResult r = app::print_calibration_sheet(sheet, to);
  result_->setText(r.ok ? qtr("Hoja enviada a %1, trabajo %2").arg(printer_->currentText()).arg(r.job_id)
                        : qtr("No se pudo imprimir la hoja: ") + from_utf8(r.message));
}

}  // namespace pgw52::desktop
