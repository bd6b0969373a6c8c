// Texts between the run's records (Windows-1252), the database (UTF-8) and
// the windows (QString), and the way the desktop writes amounts and dates.
#pragma once

#include <QString>
#include <QTranslator>

#include <cstdint>
#include <string>
#include <string_view>

namespace pgw52::desktop {

QString from_1252(std::string_view cp1252);
// A message of the program's catalogue in the user's language, for the windows.
QString qtr(const char* msgid);
// Qt's own words (the buttons of its message boxes and dialogs) in the
// language of the program's messages, through `translator` (kept by the
// caller while the application runs); false when Qt has none for it.
bool install_qt_words(QTranslator& translator);
QString from_utf8(std::string_view utf8);
// False when the text holds a character that Windows-1252 cannot hold.
bool to_1252(const QString& text, std::string& cp1252);

// An amount as the paper prints it, through the voucher's picture: digits
// grouped in threes by commas and two decimals after a period,
// "1,900,000.00".
QString money(double amount);
// The same for an amount in cents, from its digits: "190000000" as "1,900,000.00".
QString money_cents(std::int64_t cents);
// "2026-12-22" as "22/12/2026"; any other text as it is.
QString day(const std::string& iso);

}  // namespace pgw52::desktop
