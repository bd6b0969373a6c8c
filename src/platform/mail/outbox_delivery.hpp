// Sending of the messages kept in the outbox, and filing of each result:
// delivered -> "sent/", not taken now -> stays with NAME.eml.err, refused ->
// "failed/" with its reason. A message is never deleted.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/mail/mail_settings.hpp"
#include "platform/mail/outbox.hpp"
#include "platform/mail/smtp_sender.hpp"

namespace pgw52 {

// Sends one message of the outbox and files it by the outcome. `outcome.reason`
// also tells when the filing itself failed (the message then stays where it was).
SendOutcome deliver_from_outbox(Outbox& outbox, const MailSettings& settings, const std::string& password,
                                const std::filesystem::path& eml);

// `pgw52 outbox send`: sends every pending message of the outbox in name order,
// one report line per message and a closing count; `delivered` is told the
// place in the outbox of every message the server took. Returns 0 when every
// message was delivered (or none was waiting), 1 when some stay pending or
// were refused, 2 when the settings do not allow sending at all. After a
// message the server did not answer within mail.timeout the rest are not
// tried: they stay waiting, said in one line.
int send_outbox(const MailSettings& settings, std::ostream& report,
                const std::function<void(const std::filesystem::path& eml)>& delivered = {});

}  // namespace pgw52
