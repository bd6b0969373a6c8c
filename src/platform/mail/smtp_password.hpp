// The password of the SMTP login. It is only ever handed to libcurl: never
// logged, shown or written anywhere.
#pragma once

#include <string>

#include "platform/mail/mail_settings.hpp"

namespace pgw52 {

// Without a login (mail.smtp_user empty) the password is empty. Otherwise it is
// the first line of mail.smtp_password_file, which must be a regular file of
// the user that runs the program, readable by its owner only; without a file, the environment variable
// PGW52_SMTP_PASSWORD. False with a message when neither gives one.
bool smtp_password(const MailSettings& settings, std::string& password, std::string& error);

}  // namespace pgw52
