/*
 * Runs GMime's start-up exactly once, even when several threads ask together, and ties strict
 * parser options to an object that gathers the addresses the parser complains about.
 */
#include "platform/mail/mime_library.hpp"

#include <mutex>

namespace pgw52 {

void mime_library_ready() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

AddressParsing::AddressParsing() {
  mime_library_ready();
  options_ = g_mime_parser_options_new();
  g_mime_parser_options_set_address_compliance_mode(options_, GMIME_RFC_COMPLIANCE_STRICT);
  // The options keep this object's address for the callback, so it must outlive any parsing done
  // with them.
  g_mime_parser_options_set_warning_callback(options_, &AddressParsing::on_warning, this);
}

AddressParsing::~AddressParsing() { g_mime_parser_options_free(options_); }

void AddressParsing::on_warning(gint64 /*offset*/, GMimeParserWarning code, const gchar* item, gpointer self) {
  if (code == GMIME_WARN_INVALID_ADDRESS_LIST)
    static_cast<AddressParsing*>(self)->rejected_.emplace_back(item ? item : "");
}

}  // namespace pgw52
