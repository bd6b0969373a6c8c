/*
 * Runs the login in one dialog with up to two steps. An unconnected session shows just the
 * password row, and the first accept connects with it; offer_users then swaps that row for the
 * user list, and the next accept asks the session to admit the chosen user. A session that is
 * already connected starts at the second step. The dialog closes as accepted only after admit
 * returns true, so its caller can count on session_.user() being set.
 */
#include "login_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "config/options.hpp"
#include "platform/printer.hpp"
#include "qt_user_interface.hpp"
#include "texts.hpp"

namespace pgw52::desktop {
namespace {

// Why the login did not go on, in a box of its own name.
void warn(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, qtr("Ingreso"), text, QMessageBox::Ok, parent);
  box.setObjectName("aviso_ingreso");
  box.button(QMessageBox::Ok)->setText(qtr("&Aceptar"));
  box.exec();
}

}  // namespace

LoginDialog::LoginDialog(DeskSession& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName("ingreso");
  setWindowTitle(qtr("Ingreso — pago de órdenes con cheque"));
  auto* layout = new QVBoxLayout(this);
  auto* where = new QLabel(
      qtr("Empresa %1, base de datos %2").arg(from_utf8(session.settings().company), from_utf8(session.settings().db)),
      this);
  where->setWordWrap(true);
  layout->addWidget(where);
  who_ = new QLabel(this);
  who_->setObjectName("identidad");
  who_->setWordWrap(true);
  layout->addWidget(who_);
  auto* form = new QFormLayout;
  password_ = new QLineEdit(this);
  password_->setObjectName("clave");
  password_->setEchoMode(QLineEdit::Password);
  form->addRow(qtr("&Clave del rol:"), password_);
  user_ = new QComboBox(this);
  user_->setObjectName("usuario");
  form->addRow(qtr("&Usuario:"), user_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(qtr("&Ingresar"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName("ingresar");
  buttons->button(QDialogButtonBox::Cancel)->setText(qtr("Cancelar"));
  connect(buttons, &QDialogButtonBox::accepted, this, &LoginDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(380);
  // Comes last because both branches change rows and labels that must already exist.
  if (session_.connected()) {
    offer_users();
  } else {
    who_->setText(qtr("Rol de PostgreSQL %1: escriba su clave.").arg(from_utf8(session_.role())));
    form->setRowVisible(user_, false);
    password_->setFocus();
  }
}

void LoginDialog::offer_users() {
  // The form has no member of its own; it is found here because addLayout has already put it under
  // the dialog's layout.
  if (auto* form = findChild<QFormLayout*>()) {
    form->setRowVisible(password_, false);
    form->setRowVisible(user_, true);
  }
  std::vector<std::string> users;
  bool restricted = false;
  std::string error;
  // Emptied before the query, so after a failure the list has no user and accept stops at its
  // empty-name test.
  user_->clear();
  if (!session_.offered_users(users, restricted, error)) {
    who_->setText(qtr("No se pueden leer los usuarios: %1").arg(from_utf8(error)));
    return;
  }
  for (const std::string& u : users) user_->addItem(from_utf8(u));
  const QString identity = from_utf8(session_.identity());
  if (users.empty())
    who_->setText(qtr("La identidad %1 no puede actuar como ningún usuario de la aplicación.").arg(identity));
  else
    who_->setText(restricted ? qtr("Identidad %1.").arg(identity)
                             : qtr("Identidad %1. La base de datos no restringe los usuarios: su tabla IDENT "
                                   "no tiene filas.")
                                   .arg(identity));
  // findText gives -1 for a name that is not offered now, and the list then stays on its first
  // user.
  const int remembered = user_->findText(QSettings().value("ingreso/usuario").toString());
  if (remembered >= 0) user_->setCurrentIndex(remembered);
  user_->setFocus();
}

void LoginDialog::accept() {
  if (!session_.connected()) {
    std::string error;
    bool connected = false;
    // A refused password comes back through error, while a database without the run's tables makes
    // start throw; both end in the same warning and leave the dialog open.
    try {
      connected = session_.connect(password_->text().toStdString(), error);
    } catch (const config::UsageError& e) {
      error = e.message;
    }
    if (!connected) {
      // connect clears the error when the server wants a password and none was typed, so that case
      // needs its own text here.
      warn(this, error.empty() ? qtr("El servidor no aceptó la clave del rol %1.").arg(from_utf8(session_.role()))
                               : from_utf8(error));
      password_->selectAll();
      password_->setFocus();
      return;
    }
    // The typed password is not needed once connected. The return keeps the dialog open for the
    // choice of user.
    password_->clear();
    offer_users();
    return;
  }
  const QString name = user_->currentText();
  if (name.isEmpty()) {
    warn(this, qtr("No hay un usuario de la aplicación como el que esta identidad pueda actuar."));
    return;
  }
  Printer unused;  // the access check shows message boxes only
  QtUserInterface ui(this, unused);
  // A refusal by O_VERIFI shows its message through ui, so no further warning is given here.
  if (!session_.admit(name.toStdString(), ui)) {
    user_->setFocus();
    return;
  }
  // Stored only after admission, so a refused name is not the one preselected next time.
  QSettings().setValue("ingreso/usuario", name);
  QDialog::accept();
}

}  // namespace pgw52::desktop
