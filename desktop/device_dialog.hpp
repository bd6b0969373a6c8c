// The device choice of a run: one of the destinations, the number of copies
// and the printer that the preview prints to, offered from the print server.
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QSpinBox>

#include <string>
#include <vector>

namespace pgw52::desktop {

class DeviceDialog final : public QDialog {
  Q_OBJECT

 public:
  // The printer offered first is the one chosen last time, else `printer`.
  DeviceDialog(const QString& title, const std::vector<std::string>& destinations, short copies,
               const std::string& printer, QWidget* parent);

  std::string destination() const;  // Windows-1252, one of the destinations
  short copies() const;
  std::string printer() const;  // "" when the server offered none

 protected:
  void done(int result) override;

 private:
  std::vector<std::string> destinations_;
  QButtonGroup* choice_;
  QSpinBox* copies_;
  QComboBox* printer_;
  QLabel* printer_note_;
};

}  // namespace pgw52::desktop
