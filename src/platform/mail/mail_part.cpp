/*
 * Implements the MailPart interface over libcurl and GMime and hands out its single instance
 * through a C entry point. Composing and sending are passed on to their own functions, while
 * address parsing and the URL check are done here.
 */
#include "platform/mail/mail_part.hpp"

#include <curl/curl.h>

#include <memory>

#include "platform/mail/mime_library.hpp"
#include "platform/messages.hpp"

namespace pgw52 {
namespace {

// The text is one bare address by RFC 5322, exactly as written: no display
// name, comment or angle brackets around it, nothing the parser left out.
bool one_bare_address(std::string_view a) {
  AddressParsing parsing;
  // The copy gives the parser a terminated string. A text with a null character inside is parsed
  // only up to it and then fails the comparison below.
  const GObjectPtr<InternetAddressList> list(internet_address_list_parse(parsing.options(), std::string(a).c_str()));
  if (!list || !parsing.rejected().empty() || internet_address_list_length(list.get()) != 1) return false;
  InternetAddress* only = internet_address_list_get_address(list.get(), 0);
  return INTERNET_ADDRESS_IS_MAILBOX(only) && internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(only)) == a;
}


struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// The text of one part of a parsed URL; empty when the URL has none.
std::string part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

// Checks run from the general to the particular, and the first failure sets the message. No
// message repeats the URL itself, since it may contain a password.
bool url_usable(const std::string& text, std::string& error) {
  const std::string expected = tr(" (se espera smtp://servidor:puerto o smtps://servidor:puerto)");
  if (text.empty()) {
    error = trf("mail.smtp_url no está definido{}", expected);
    return false;
  }
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) {
    error = tr("no se pudo iniciar libcurl");
    return false;
  }
  // Without flags libcurl does not guess a missing scheme, so "servidor:25" is refused here.
  const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0);
  if (rc != CURLUE_OK) {
    error = trf("mail.smtp_url esta mal formado: {}{}", curl_url_strerror(rc), expected);
    return false;
  }
  const std::string scheme = part(url.get(), CURLUPART_SCHEME);
  if (scheme != "smtp" && scheme != "smtps") {
    error = tr("mail.smtp_url debe empezar con smtp:// o smtps://");
    return false;
  }
  if (part(url.get(), CURLUPART_HOST).empty()) {
    error = trf("mail.smtp_url no nombra el servidor{}", expected);
    return false;
  }
  if (!part(url.get(), CURLUPART_PASSWORD).empty()) {
    error = tr("mail.smtp_url lleva una contraseña; use mail.smtp_password_file o PGW52_SMTP_PASSWORD");
    return false;
  }
  return true;
}

class CurlGmimePart final : public MailPart {
 public:
  bool compose(const NoticeMessage& notice, std::string& eml, std::string& error) const override {
    return compose_message(notice, eml, error);
  }
  SendOutcome send(const MailSettings& settings, const std::string& password, std::string_view eml) const override {
    return send_message(settings, password, eml);
  }
  bool bare_address(std::string_view text) const override { return one_bare_address(text); }
  bool smtp_url_usable(const std::string& url, std::string& error) const override { return url_usable(url, error); }
  std::string library_version() const override { return curl_version_info(CURLVERSION_NOW)->version; }
};

}  // namespace
}  // namespace pgw52

// Built on the first call and shared by all callers, who must not delete it. C linkage keeps the
// name plain, so that it can be looked up in a loaded module.
extern "C" const pgw52::MailPart* pgw52_mail_part() {
  static const pgw52::CurlGmimePart part;
  return &part;
}
