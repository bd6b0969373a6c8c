/*
 * Derives the default outbox folder and words the mail server's timeout.
 */
#include "platform/mail/mail_settings.hpp"

#include <filesystem>

#include "platform/messages.hpp"

namespace pgw52 {

std::string default_outbox_dir(std::string_view tmpfile) {
  const std::filesystem::path parent = std::filesystem::path(std::string(tmpfile)).parent_path();
  // "run/a.tmp" gives "run/outbox"; a bare "a.tmp" has no parent and gives "outbox".
  return (parent.empty() ? std::filesystem::path("outbox") : parent / "outbox").string();
}

std::string no_answer_reason(const MailSettings& settings) {
  return trf("el servidor de correo no respondió en {} s (mail.timeout)", settings.timeout_seconds);
}

}  // namespace pgw52
