// A number field that reads what is typed as the command line does: plain
// decimal digits only (leading zeros name the same number), within the
// field's range; any other spelling is not taken.
#pragma once

#include <QSpinBox>

namespace pgw52::desktop {

class DecimalSpinBox final : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  int valueFromText(const QString& text) const override;

 private:
  QString number_text(QString text) const;  // without the field's prefix and suffix
};

}  // namespace pgw52::desktop
