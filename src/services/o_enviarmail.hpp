// O_ENVIARMAIL, the mail routine of the system-services library: one payment
// notice, sent at once or left in the outbox for review.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/fields.hpp"
#include "platform/mail/mail_settings.hpp"
#include "platform/mail/outbox.hpp"

namespace pgw52 {

enum class NoticeStatus {
  Sent,       // delivered; the message is in the outbox's "sent/"
  Queued,     // in the outbox for the user to review and send (`pgw52 outbox send`)
  Pending,    // sending failed for now; in the outbox with its reason, sent again later
  Refused,    // the server refused it for good; in "failed/" with the reason
  Invalid,    // the notice itself is wrong (address, attachment); in "failed/" with the reason
  NotStored,  // the message could not even be written; the reason was reported
};

struct NoticeResult {
  NoticeStatus status = NoticeStatus::NotStored;
  std::filesystem::path file;  // where the message lies now
  std::string reason;
  // With MailService::keep_staged: the hidden second name of the message in
  // the outbox, still there for the caller to remove.
  std::filesystem::path staged;
};

// One notice's message composed ahead of its filing: what O_ENVIARMAIL
// composes first, so that the messages of a run can be composed on several
// threads while they are filed in the outbox in their order.
struct NoticeDraft {
  struct Parts;
  std::shared_ptr<Parts> parts;
  // The hidden file in the outbox that holds the message until it is filed; empty when none.
  std::filesystem::path staged() const;
};

class MailService {
 public:
  using Report = std::function<void(std::string_view line)>;

  // settings.outbox must be resolved (see default_outbox_dir).
  MailService(MailSettings settings, Report report);

  // automatic != 0 with transport "smtp": sent at once, unless the server
  // already left a notice of this run unanswered for mail.timeout; then, as
  // when sending fails for now, kept pending in the outbox. Otherwise kept in
  // the outbox. The recipients are addresses separated by commas, semicolons or
  // blanks; the attachment is a file name, and for a ".wmf" page the PDF of the
  // same name is attached too. Texts are Windows-1252. `proceso` and `flag`
  // are accepted as the run passes them and do not change the notice.
  // Never throws; every problem is reported in one line.
  NoticeResult O_ENVIARMAIL(Byte automatic, std::string_view company, std::string_view recipients = {},
                            std::string_view sender = {}, std::string_view subject = {},
                            std::string_view attachment = {}, std::string_view proceso = {}, Byte flag = 0) noexcept;

  // The notice as O_ENVIARMAIL takes it, composed without touching the
  // outbox; may run on any thread. Never throws.
  NoticeDraft compose(std::string_view company, std::string_view recipients, std::string_view sender,
                      std::string_view subject, std::string_view attachment) const noexcept;
  // With keep_staged, compose() leaves each message unflushed under its
  // hidden name: a batch of drafts is brought to the disk here, in one pass,
  // before its hidden names are told to anyone. A draft whose message did
  // not reach the disk is not filed, and O_ENVIARMAIL says why.
  void stage_durable(std::vector<NoticeDraft>& drafts) const noexcept;
  // O_ENVIARMAIL for a notice composed by compose().
  NoticeResult O_ENVIARMAIL(Byte automatic, const NoticeDraft& draft) noexcept;

  const MailSettings& settings() const { return settings_; }
  // A filed notice keeps its hidden staged name (NoticeResult::staged), so
  // that its caller can tell, after a kill, which message it was. The
  // caller then makes the names of the notices filed durable with
  // flush_filed() before it counts them; a notice sent at once is on disk
  // under its name before it is sent.
  void keep_staged(bool keep) { keep_staged_ = keep; }
  bool flush_filed(std::string& error) { return outbox_.flush_filed(error); }

 private:
  NoticeResult notice(Byte automatic, NoticeDraft::Parts& d);
  NoticeResult send_now(const std::filesystem::path& stored);
  void tell(const std::string& line);

  MailSettings settings_;
  Report report_;
  Outbox outbox_;  // one for every notice of the run: its folders are read once
  // Set once the server left a notice unanswered for mail.timeout: the reason
  // the later notices of the run stay in the outbox without being tried.
  std::string server_silent_;
  bool keep_staged_ = false;
};

}  // namespace pgw52
