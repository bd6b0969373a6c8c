// Hands one stored message to the SMTP server of the settings, with libcurl.
#pragma once

#include <string>
#include <string_view>

#include "platform/mail/mail_settings.hpp"

namespace pgw52 {

enum class SendStatus {
  Sent,     // the server took the message
  Retry,    // not taken now (server down, 4xx, dropped connection, login or TLS trouble): send again later
  Refused,  // permanently refused by the server (5xx for this message)
};

struct SendOutcome {
  SendStatus status = SendStatus::Retry;
  std::string reason;      // for Retry and Refused; never holds the password
  bool timed_out = false;  // Retry because the server did not answer within mail.timeout
};

// Sends `eml` (a whole message) to its From/To envelope. smtps:// uses implicit
// TLS; smtp:// upgrades with STARTTLS when the server offers it and insists on
// it when there is a login.
SendOutcome send_message(const MailSettings& settings, const std::string& password, std::string_view eml);

}  // namespace pgw52
