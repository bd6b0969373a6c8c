/*
 * Converts texts, amounts and dates into what the windows show. UTF-8 is the meeting point:
 * Windows-1252 text and catalogue messages pass through it to become QString.
 */
#include "texts.hpp"

#include <QApplication>
#include <QDate>
#include <QLibraryInfo>
#include <QLocale>

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "platform/report/pictures.hpp"
#include "register/cheque_listing.hpp"

namespace pgw52::desktop {

QString from_1252(std::string_view cp1252) { return from_utf8(to_utf8(cp1252)); }

QString from_utf8(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

QString qtr(const char* msgid) { return from_utf8(pgw52::tr(msgid)); }

bool install_qt_words(QTranslator& translator) {
  const QLocale language(QString::fromStdString(message_language()));
  // Qt looks for a file named after the locale, such as qtbase_es for Spanish.
  if (!translator.load(language, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  return QApplication::installTranslator(&translator);
}

// The converted text is stored in cp1252 even when the result is false.
bool to_1252(const QString& text, std::string& cp1252) {
  bool lossless = true;
  cp1252 = to_cp1252(text.toStdString(), &lossless);
  return lossless;
}

QString money(double amount) {
  // The picture is parsed once, on the first call, and reused.
  static const Picture voucher_value = parse_picture("N15.2");
  return from_1252(left_trim(format_picture(voucher_value, FieldValue{"", amount, true})));
}

QString money_cents(std::int64_t cents) { return from_utf8(grouped_amount(cents)); }

QString day(const std::string& iso) {
  const QDate d = QDate::fromString(from_utf8(iso), Qt::ISODate);
  // Text that isn't a valid ISO date, an empty one included, comes back unchanged.
  return d.isValid() ? d.toString("dd/MM/yyyy") : from_utf8(iso);
}

}  // namespace pgw52::desktop
