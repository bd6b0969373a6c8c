// The part of the mail code that needs libcurl and GMime: composing a notice
// as an Internet message, reading addresses by RFC 5322, checking the SMTP
// URL and handing a message to the server. The pgw52 program loads it from a
// module of its own the first time a run mails, so that a run without notices
// never maps those libraries; the tests and the desktop have it linked in.
#pragma once

#include <string>
#include <string_view>

#include "platform/mail/mail_settings.hpp"
#include "platform/mail/notice_message.hpp"
#include "platform/mail/smtp_sender.hpp"

namespace pgw52 {

class MailPart {
 public:
  virtual ~MailPart() = default;
  // See compose_message.
  virtual bool compose(const NoticeMessage& notice, std::string& eml, std::string& error) const = 0;
  // See send_message.
  virtual SendOutcome send(const MailSettings& settings, const std::string& password, std::string_view eml) const = 0;
  // The text is one bare address by RFC 5322, exactly as written: no display
  // name, comment or angle brackets around it, nothing the parser left out.
  virtual bool bare_address(std::string_view text) const = 0;
  // mail.smtp_url is a well-formed smtp:// or smtps:// URL naming a server,
  // with no password in it; false with `error` saying why.
  virtual bool smtp_url_usable(const std::string& url, std::string& error) const = 0;
  // libcurl's version as this process loaded it.
  virtual std::string library_version() const = 0;
};

// The part of this process; throws ModuleFault when its module cannot be loaded.
const MailPart& mail_part();

}  // namespace pgw52

// The module's one entry: the part it holds.
extern "C" const pgw52::MailPart* pgw52_mail_part();
