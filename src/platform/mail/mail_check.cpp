#include "platform/mail/mail_check.hpp"

#include "platform/messages.hpp"

#include <curl/curl.h>

#include <filesystem>
#include <memory>

#include "platform/folder_probe.hpp"
#include "platform/mail/smtp_password.hpp"

namespace pgw52 {
namespace {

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

bool smtp_url_usable(const std::string& text, std::string& error) {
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

// The outbox, or the folder that will hold it when it does not exist yet, takes files.
bool outbox_usable(const std::string& outbox, std::string& error) {
  std::filesystem::path folder = outbox.empty() ? std::filesystem::path(".") : std::filesystem::path(outbox);
  std::error_code ec;
  while (!std::filesystem::exists(folder, ec) && folder.has_parent_path() && folder.parent_path() != folder)
    folder = folder.parent_path();
  if (std::filesystem::is_directory(folder, ec) && folder_takes_files(folder.string(), error)) return true;
  if (error.empty()) error = tr("no es una carpeta");
  error = trf("la carpeta de los avisos {} no admite archivos: {}", folder.string(), error);
  return false;
}

}  // namespace

bool mail_settings_usable(const MailSettings& settings, std::string& error) {
  error.clear();
  if (!outbox_usable(settings.outbox, error)) return false;
  if (settings.transport != "smtp") return true;
  if (!smtp_url_usable(settings.smtp_url, error)) return false;
  std::string password;
  const bool ok = smtp_password(settings, password, error);
  password.assign(password.size(), '\0');
  return ok;
}

}  // namespace pgw52
