// Calibrar impresora: the printer chosen from the print server, trial offsets
// and scales starting from its configured calibration, previews of the
// calibration sheet and of a check drawn with them, the refusal of a trial
// that pushes a control off the paper, the sheet printed to the printer, and
// the lines of the configuration file that keep the trial.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "document/calibration_sheet.hpp"
#include "config/options.hpp"
#include "platform/report/page_calibration.hpp"

namespace pgw52::desktop {

class CalibrationDialog final : public QDialog {
  Q_OBJECT

 public:
  // The previews' resolution, whatever the screen: a thousandth of an inch is
  // kPreviewDpi / 1000 of a pixel on them.
  static constexpr double kPreviewDpi = 40;

  CalibrationDialog(const config::RunRequest& settings, QWidget* parent);
  ~CalibrationDialog() override;

  PageCalibration trial() const;
  PageCalibration configured() const;  // of the chosen printer
  const QImage& sheet_image() const { return sheet_image_; }
  const QImage& check_image() const { return check_image_; }  // without the form's boxes shown over it
  void print_sheet();

 private:
  void printer_chosen();
  void trial_changed();
  std::string printer() const;           // UTF-8
  CalibrationSheet trial_sheet() const;  // printed with the trial

  const config::RunRequest& settings_;
  QComboBox* printer_;
  QLabel* printer_note_;
  QLabel* configured_;
  QSpinBox* offset_x_;
  QSpinBox* offset_y_;
  QDoubleSpinBox* scale_x_;
  QDoubleSpinBox* scale_y_;
  QLabel* sheet_;
  QLabel* check_;
  QLabel* refusal_;
  QLabel* result_;
  QPlainTextEdit* lines_;
  QPushButton* print_;
  QPushButton* copy_;
  QImage sheet_image_, check_image_;
};

// The [calibration."NAME"] table that gives a printer that calibration.
QString calibration_lines(const QString& printer, const PageCalibration& calibration);

}  // namespace pgw52::desktop
