// Whether the mail settings can carry a run's payment notices, judged before
// the run posts anything and without contacting the mail server.
#pragma once

#include <string>

#include "platform/mail/mail_settings.hpp"

namespace pgw52 {

// The outbox folder (or the folder that will hold it) takes files, and with
// transport "smtp" mail.smtp_url is a well-formed smtp:// or smtps:// URL
// naming a server, with no password written in it, and a login has its
// password (a file readable only by its owner, or PGW52_SMTP_PASSWORD).
// False with `error` saying why; the URL's secrets are never repeated.
bool mail_settings_usable(const MailSettings& settings, std::string& error);

}  // namespace pgw52
