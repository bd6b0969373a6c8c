// The start of a desktop session: the user's name, admitted by the run's own
// access check before any order is shown.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include "desk_session.hpp"

namespace pgw52::desktop {

class LoginDialog final : public QDialog {
  Q_OBJECT

 public:
  LoginDialog(DeskSession& session, QWidget* parent = nullptr);

 protected:
  void accept() override;  // only for a user the access check admits

 private:
  DeskSession& session_;
  QLineEdit* user_;
};

}  // namespace pgw52::desktop
