#include "login_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "platform/printer.hpp"
#include "qt_user_interface.hpp"
#include "texts.hpp"

namespace pgw52::desktop {

LoginDialog::LoginDialog(DeskSession& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName("ingreso");
  setWindowTitle(qtr("Ingreso — pago de órdenes con cheque"));
  auto* layout = new QVBoxLayout(this);
  auto* where = new QLabel(
      qtr("Empresa %1, base de datos %2").arg(from_utf8(session.settings().company), from_utf8(session.settings().db)),
      this);
  where->setWordWrap(true);
  layout->addWidget(where);
  auto* form = new QFormLayout;
  user_ = new QLineEdit(this);
  user_->setObjectName("usuario");
  user_->setMaxLength(DeskSession::kUserLength);
  const QString configured = from_utf8(session.settings().user);
  user_->setText(QSettings().value("ingreso/usuario", configured).toString());
  user_->selectAll();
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
}

void LoginDialog::accept() {
  const QString name = user_->text().trimmed();
  std::string cp1252;
  if (name.isEmpty() || !to_1252(name, cp1252)) {
    QMessageBox::warning(this, qtr("Ingreso"), qtr("Escriba un nombre de usuario válido."));
    return;
  }
  Printer unused;  // the access check shows message boxes only
  QtUserInterface ui(this, unused);
  if (!session_.admit(name.toStdString(), ui)) {
    user_->selectAll();
    user_->setFocus();
    return;
  }
  QSettings().setValue("ingreso/usuario", name);
  QDialog::accept();
}

}  // namespace pgw52::desktop
