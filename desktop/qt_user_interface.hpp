// The run's user side as windows: modal message boxes with the run's caption,
// text and icon, the device choice as a dialog, questions with Sí / No.
#pragma once

#include <QMessageBox>
#include <QWidget>

#include "platform/printer.hpp"
#include "platform/user_interface.hpp"

namespace pgw52::desktop {

// The platform's stock icon of a message box: 1 error, 2 warning, 3 question,
// 4 information; any other number shows none.
QMessageBox::Icon stock_icon(int icon);

class QtUserInterface final : public UserInterface {
 public:
  // The device dialog makes its printer the current one of `printer`.
  QtUserInterface(QWidget* parent, Printer& printer);

  void message(std::string_view text, std::string_view caption, int icon) override;
  std::optional<std::string> choose(std::string_view title, const std::vector<std::string>& options) override;
  std::optional<DeviceChoice> choose_device(std::string_view title, const std::vector<std::string>& destinations,
                                            short copies) override;
  std::optional<bool> confirm(std::string_view question) override;
  bool interactive() const override { return true; }

 private:
  QWidget* parent_;
  Printer& printer_;
};

}  // namespace pgw52::desktop
