// The run's progress window: its title, the upper text line, the bar with its
// percentage text and a Cancel button that stops the run between two orders.
// It is drawn when the run redraws it, once per order, and the clicks of that
// moment are handled then; it stays on the screen until the run lets go of it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "run/progress.hpp"

namespace pgw52::desktop {

class ProgressDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressDialog(QWidget* parent);

  void show_texts(const ProgressWindow& window);
  bool cancel_pressed() const { return cancel_pressed_; }
  void press_cancel();
  void start();  // shown, Cancel not pressed

 protected:
  void reject() override;  // Esc and the window's close box press Cancel; the run closes the window

 private:
  QLabel* user_;
  QProgressBar* bar_;
  QLabel* pct_;
  QPushButton* cancel_;
  bool cancel_pressed_ = false;
};

// The progress window behind the run's progress seam.
class ProgressView final : public ProgressScreen {
 public:
  explicit ProgressView(QWidget* parent) : dialog_(parent) {}
  void open() override;
  void draw(const ProgressWindow& window) override;
  bool cancel_pressed() override { return dialog_.cancel_pressed(); }
  void close() override { dialog_.hide(); }
  ProgressDialog& dialog() { return dialog_; }

 private:
  ProgressDialog dialog_;
};

}  // namespace pgw52::desktop
