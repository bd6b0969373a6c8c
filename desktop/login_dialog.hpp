// The start of a desktop session: who the platform authenticated (on
// PostgreSQL the clerk's own role, asked for its password unless ~/.pgpass or
// PGPASSWORD gives it; on SQLite the operating-system login), then one of
// the application users that identity may act as, admitted by the run's own
// access check before any order is shown.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "desk_session.hpp"

namespace pgw52::desktop {

class LoginDialog final : public QDialog {
  Q_OBJECT

 public:
  LoginDialog(DeskSession& session, QWidget* parent = nullptr);

 protected:
  void accept() override;  // connects first when a password is due; then only for a user the access check admits

 private:
  void offer_users();  // once connected: the users the identity may act as

  DeskSession& session_;
  QLabel* who_;
  QLineEdit* password_;
  QComboBox* user_;
};

}  // namespace pgw52::desktop
