// Configuration of the payment notice mail: where notices are kept and how they are sent.
#pragma once

#include <string>
#include <string_view>

namespace pgw52 {

// From the configuration keys mail.transport, mail.outbox, mail.smtp_url,
// mail.smtp_user, mail.smtp_password_file and mail.timeout.
struct MailSettings {
  std::string transport = "outbox";  // "outbox" or "smtp"
  std::string outbox;                // folder; empty = folder "outbox" beside KVT:TMPFILE (caller resolves)
  std::string smtp_url;   // smtp://host:port (STARTTLS when offered, required with a login) or smtps://host:port
  std::string smtp_user;  // empty = no login
  std::string smtp_password_file;  // readable only by its owner; else environment PGW52_SMTP_PASSWORD
  long timeout_seconds = 30;       // the longest wait for the server: to connect, for each answer, for progress
};

// The folder "outbox" beside the run's temporary file name (KVT:TMPFILE).
std::string default_outbox_dir(std::string_view tmpfile);

// "the mail server did not answer within mail.timeout", in the words of the reports.
std::string no_answer_reason(const MailSettings& settings);

}  // namespace pgw52
