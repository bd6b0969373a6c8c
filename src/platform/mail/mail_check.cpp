/*
 * Judges the mail settings from the cheapest requirement on: the outbox must take files, and only
 * transport "smtp" goes on to check the URL and then obtain the password, which is not kept.
 */
#include "platform/mail/mail_check.hpp"

#include "platform/messages.hpp"

#include <filesystem>

#include "platform/folder_probe.hpp"
#include "platform/mail/mail_part.hpp"
#include "platform/mail/smtp_password.hpp"

namespace pgw52 {
namespace {

// The outbox, or the folder that will hold it when it does not exist yet, takes files.
bool outbox_usable(const std::string& outbox, std::string& error) {
  std::filesystem::path folder = outbox.empty() ? std::filesystem::path(".") : std::filesystem::path(outbox);
  std::error_code ec;
  // Climbs to the nearest folder that exists: for /a/b/outbox with only /a there, /a is probed.
  // The root is its own parent, which ends the climb.
  while (!std::filesystem::exists(folder, ec) && folder.has_parent_path() && folder.parent_path() != folder)
    folder = folder.parent_path();
  if (std::filesystem::is_directory(folder, ec) && folder_takes_files(folder.string(), error)) return true;
  if (error.empty()) error = tr("no es una carpeta");
  error = trf("la carpeta de los avisos {} no admite archivos: {}", folder.string(), error);
  return false;
}

}  // namespace

bool mail_settings_usable(const MailSettings& settings, std::string& error) {
  // outbox_usable takes an empty error to mean that the path is no folder, so older text must not
  // remain.
  error.clear();
  if (!outbox_usable(settings.outbox, error)) return false;
  if (settings.transport != "smtp") return true;
  if (!mail_part().smtp_url_usable(settings.smtp_url, error)) return false;
  std::string password;
  const bool ok = smtp_password(settings, password, error);
  password.assign(password.size(), '\0');
  return ok;
}

}  // namespace pgw52
