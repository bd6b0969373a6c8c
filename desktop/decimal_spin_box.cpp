/*
 * Takes the field's text with its prefix and suffix, strips both and gives the rest to
 * parse_decimal with the field's own range. validate uses the outcome to decide what may stay
 * typed, valueFromText to get the number.
 */
#include "decimal_spin_box.hpp"

#include <algorithm>
#include <string>

#include "data/decimal.hpp"

namespace pgw52::desktop {

QString DecimalSpinBox::number_text(QString text) const {
  if (!prefix().isEmpty() && text.startsWith(prefix())) text.remove(0, prefix().size());
  if (!suffix().isEmpty() && text.endsWith(suffix())) text.chop(suffix().size());
  return text;
}

QValidator::State DecimalSpinBox::validate(QString& text, int&) const {
  const std::string typed = number_text(text).toStdString();
  if (parse_decimal(typed, {minimum(), maximum()})) return QValidator::Acceptable;
  // A number still being typed: nothing yet, its sign, or digits not yet in range.
  const bool negative = minimum() < 0 && !typed.empty() && typed.front() == '-';
  // With a minimum of -5, "-" leaves no digits to test and stays Intermediate; with a minimum of 0
  // the sign itself is tested and makes the text Invalid.
  const auto digits = typed.begin() + (negative ? 1 : 0);
  const bool plain = std::all_of(digits, typed.end(), [](char c) { return c >= '0' && c <= '9'; });
  return plain ? QValidator::Intermediate : QValidator::Invalid;
}

int DecimalSpinBox::valueFromText(const QString& text) const {
  const auto n = parse_decimal(number_text(text).toStdString(), {minimum(), maximum()});
  // Text that does not parse keeps the value the field already has.
  return n ? int(*n) : value();
}

}  // namespace pgw52::desktop
