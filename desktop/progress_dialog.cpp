/*
 * Shows how far a run has come and records the wish to cancel it. The run opens the view, has it
 * drawn as it advances and asks for the cancel flag; pressing Cancel only sets that flag and
 * closes nothing. Clicks are handled inside draw, so the flag can change during that call.
 */
#include "progress_dialog.hpp"

#include <QApplication>
#include <QVBoxLayout>

#include "texts.hpp"

namespace pgw52::desktop {

ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("progreso");
  setModal(true);  // the orders under way are not selected again while the run works
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  user_ = new QLabel(this);
  user_->setObjectName("texto");
  user_->setAlignment(Qt::AlignCenter);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("barra");
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  pct_ = new QLabel(this);
  pct_->setObjectName("porcentaje");
  pct_->setAlignment(Qt::AlignCenter);
  cancel_ = new QPushButton(qtr("&Cancelar"), this);
  cancel_->setObjectName("cancelar");
  // Without autoDefault the Enter key does not press Cancel, even when the button has the focus.
  cancel_->setAutoDefault(false);
  layout->addWidget(user_);
  layout->addWidget(bar_);
  layout->addWidget(pct_);
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  setMinimumWidth(360);
  connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::press_cancel);
}

void ProgressDialog::start() {
  // The same dialog serves one run after another, so the flag and the button left by a cancelled
  // run are set back before it is shown.
  cancel_pressed_ = false;
  cancel_->setEnabled(true);
  cancel_->setText(qtr("&Cancelar"));
  show();
  raise();
}

void ProgressDialog::show_texts(const ProgressWindow& window) {
  setWindowTitle(from_1252(window.title()));
  user_->setText(from_1252(window.text(PROGRESS::USERSTRING)));
  bar_->setValue(window.bar());
  pct_->setText(from_1252(window.text(PROGRESS::PCTTEXT)));
}

void ProgressDialog::press_cancel() {
  if (cancel_pressed_) return;
  cancel_pressed_ = true;
  cancel_->setEnabled(false);
  cancel_->setText(qtr("Cancelando..."));
}

void ProgressDialog::reject() { press_cancel(); }

void ProgressView::open() { dialog_.start(); }

void ProgressView::draw(const ProgressWindow& window) {
  dialog_.show_texts(window);
  // repaint draws at once, where update would wait for the event loop.
  dialog_.repaint();
  // The one moment per order when the window takes the user's clicks and keys.
  QApplication::processEvents();
}

}  // namespace pgw52::desktop
