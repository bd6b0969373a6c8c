/*
 * Turns one payment notice into a mail message, files it in the outbox and, when asked to, sends
 * it. The work has two halves: compose builds the message and stages it under a hidden name, and
 * O_ENVIARMAIL files that draft and decides its fate. Problems met while composing are stored in
 * the draft and reported when it is filed, so compose itself reports nothing. With keep_staged, a
 * batch must pass through stage_durable between the two halves, and the setting must stay the same
 * throughout because all of them read it. One unanswered delivery is remembered for the rest of
 * the service's life.
 */
#include "services/o_enviarmail.hpp"

#include <new>
#include <stdexcept>
#include <vector>

#include "data/cp1252.hpp"
#include "platform/mail/address_list.hpp"
#include "platform/mail/mail_part.hpp"
#include "platform/mail/notice_message.hpp"
#include "platform/mail/outbox.hpp"
#include "platform/mail/outbox_delivery.hpp"
#include "platform/mail/smtp_password.hpp"
#include "platform/messages.hpp"

namespace fs = std::filesystem;

namespace pgw52 {

// What compose hands to the filing step. It owns the file named by `staged`: whoever takes that
// file over must clear the path, or the destructor removes it. Copies of a NoticeDraft share one
// Parts, so the file lasts until the last copy is gone.
struct NoticeDraft::Parts {
  NoticeMessage message;
  std::vector<std::string> problems;
  std::string who;               // the recipients as typed, in UTF-8, for the report
  std::string eml;               // the message, composed and not yet written
  std::string error;             // why it could not
  std::string fault;             // something unexpected met while composing
  std::filesystem::path staged;  // the message written and flushed into the outbox, not yet numbered

  Parts() = default;
  // Two copies would each try to remove the same staged file.
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;
  ~Parts() {
    if (staged.empty()) return;
    std::error_code ec;
    std::filesystem::remove(staged, ec);  // a message never numbered leaves nothing behind
  }
};

std::filesystem::path NoticeDraft::staged() const { return parts ? parts->staged : std::filesystem::path(); }

namespace {

using Draft = NoticeDraft::Parts;

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : std::string(separator)) + s;
  return out;
}

bool ends_with_wmf(std::string_view name) {
  // The size test asks for at least one character before the extension, so a file named just
  // ".wmf" does not count as a page copy.
  return name.size() > 4 && same_text_nocase(name.substr(name.size() - 4), ".wmf");
}

// The files to attach: the named one, and for a page copy (.wmf) its PDF.
// The name is the run's Windows-1252 text; the file system knows it in UTF-8.
std::vector<std::string> attachment_files(std::string_view attachment_1252) {
  std::vector<std::string> files;
  if (attachment_1252.empty()) return files;
  const std::string attachment = to_utf8(attachment_1252);
  files.push_back(attachment);
  // "pago.wmf" gives "pago.wmf" and "pago.pdf"; both are then required, since add_attachments
  // records a problem for each one it does not find.
  if (ends_with_wmf(attachment)) files.push_back(attachment.substr(0, attachment.size() - 4) + ".pdf");
  return files;
}

std::string body_text(const std::string& company, const std::string& subject) {
  return company + "\n\n" +
         "Le informamos el pago de facturas con el comprobante indicado en el asunto de este mensaje:\n" + subject +
         "\n\nAdjuntamos la copia del cheque y del comprobante de egreso.\n\n"
         "Este mensaje fue generado autom\xC3\xA1ticamente.\n";
}

// Addresses are ASCII; what else was typed is kept, in UTF-8, to be shown.
void add_sender(Draft& d, std::string_view sender_1252) {
  const std::string sender = to_utf8(sender_1252);
  const AddressList list = split_addresses(sender);
  // Exactly one well-formed address is accepted. Anything else stays in From as typed, and the
  // recorded problem later keeps the notice from being sent.
  if (list.addresses.size() == 1 && list.malformed.empty()) {
    d.message.from = list.addresses.front();
  } else {
    d.message.from = sender;
    d.problems.push_back(trf("remitente mal formado: '{}'", sender));
  }
}

void add_recipients(Draft& d, std::string_view recipients_1252) {
  const AddressList list = split_addresses(to_utf8(recipients_1252));
  d.message.to = list.addresses;
  // Kept in To as typed, so that the stored message shows what must be corrected.
  d.message.to.insert(d.message.to.end(), list.malformed.begin(), list.malformed.end());
  if (!list.malformed.empty()) d.problems.push_back(trf("dirección mal formada: {}", joined(list.malformed, ", ")));
  // Reported only when nothing at all was typed as an address; malformed text has already been
  // reported above.
  if (list.addresses.empty() && list.malformed.empty()) d.problems.emplace_back(tr("no hay destinatarios"));
}

void add_attachments(Draft& d, std::string_view attachment) {
  for (const auto& file : attachment_files(attachment)) {
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined counts as a
    // missing attachment.
    if (fs::is_regular_file(file, ec))
      d.message.attachments.push_back(file);
    else
      d.problems.push_back(trf("falta el adjunto {}", file));
  }
}

}  // namespace

// outbox_ is built from the member settings_, not from the parameter, which has been moved from by
// then. This relies on settings_ being declared before outbox_ in the class.
MailService::MailService(MailSettings settings, Report report)
    : settings_(std::move(settings)), report_(std::move(report)), outbox_(settings_.outbox) {}

void MailService::tell(const std::string& line) {
  if (report_) report_(line);
}

NoticeResult MailService::O_ENVIARMAIL(Byte automatic, std::string_view company, std::string_view recipients,
                                       std::string_view sender, std::string_view subject, std::string_view attachment,
                                       std::string_view /*proceso*/, Byte /*flag*/) noexcept {
  return O_ENVIARMAIL(automatic, compose(company, recipients, sender, subject, attachment));
}

NoticeDraft MailService::compose(std::string_view company, std::string_view recipients, std::string_view sender,
                                 std::string_view subject, std::string_view attachment) const noexcept {
  NoticeDraft draft;
  try {
    draft.parts = std::make_shared<Draft>();
    Draft& d = *draft.parts;
    // The inner try keeps the cause in the draft, where O_ENVIARMAIL finds it. The outer one
    // covers a failure to allocate the draft or to copy that cause.
    try {
      add_sender(d, clip(sender));
      add_recipients(d, clip(recipients));
      add_attachments(d, clip(attachment));
      d.message.subject = to_utf8(clip(subject));
      d.message.body = body_text(to_utf8(clip(company)), d.message.subject);
      d.who = to_utf8(clip(recipients));  // the report is UTF-8, as every text of the notice
      if (settings_.outbox.empty())
        d.error = tr("mail.outbox no está definido");
      else if (mail_part().compose(d.message, d.eml, d.error) &&
               Outbox(settings_.outbox).stage(d.eml, d.staged, d.error, !keep_staged_))
        std::string().swap(d.eml);  // on disk now: the text is not needed again
    } catch (const std::exception& e) {
      d.fault = e.what();
    }
  } catch (const std::exception&) {
    draft.parts.reset();  // no memory even for the draft: told when it is filed
  }
  return draft;
}

void MailService::stage_durable(std::vector<NoticeDraft>& drafts) const noexcept {
  if (!keep_staged_) return;  // each was flushed as it was staged
  try {
    std::vector<Draft*> staged;
    std::vector<fs::path> files;
    for (NoticeDraft& draft : drafts)
      if (draft.parts && !draft.parts->staged.empty()) {
        staged.push_back(draft.parts.get());
        files.push_back(draft.parts->staged);
      }
    std::string error;
    // The free function returns how many files, counted from the front, reached the disk; the
    // qualifier is needed because this member hides its name. With five files and a result of 3,
    // the last two are removed and their drafts take the error, which stops notice from filing
    // them.
    for (std::size_t k = pgw52::stage_durable(files, error); k < staged.size(); ++k) {
      std::error_code ec;
      fs::remove(staged[k]->staged, ec);
      staged[k]->staged.clear();
      staged[k]->error = error;
    }
  } catch (const std::exception& e) {
    // After an exception it is not known which files reached the disk, so every draft still staged
    // is dropped and given a fault to report.
    for (NoticeDraft& draft : drafts) {
      if (!draft.parts || draft.parts->staged.empty()) continue;
      std::error_code ec;
      fs::remove(draft.parts->staged, ec);
      draft.parts->staged.clear();
      draft.parts->fault = e.what();
    }
  }
}

NoticeResult MailService::O_ENVIARMAIL(Byte automatic, const NoticeDraft& draft) noexcept {
  try {
    // An empty draft means compose ran out of memory. Throwing here sends it through the same
    // handler as a stored fault: one report line and a result of NotStored.
    if (!draft.parts) throw std::bad_alloc();
    if (!draft.parts->fault.empty()) throw std::runtime_error(draft.parts->fault);
    return notice(automatic, *draft.parts);
  } catch (const std::exception& e) {
    tell(trf("Aviso de pago no enviado: {}", e.what()));
  }
  return {};
}

// The order of the checks matters: the message is stored before anything else is decided, so even
// a notice that cannot be sent leaves a file the user can correct. Each early return then settles
// one status, and only a valid notice with a known transport, an automatic request and a
// responsive server reaches send_now.
NoticeResult MailService::notice(Byte automatic, Draft& d) {
  const std::string& who = d.who;
  NoticeResult result;
  std::string error = d.error;
  Outbox& outbox = outbox_;
  // An error from composing skips the filing and becomes the reason reported below.
  const bool stored = error.empty() && !d.staged.empty() &&
                      outbox.store_staged(d.staged, result.file, error, keep_staged_, !keep_staged_);
  if (stored && keep_staged_) result.staged = d.staged;
  // The file now belongs to the outbox or, with keep_staged, to the caller, so the draft's
  // destructor must not remove it. It also means a draft can be filed just once.
  if (stored) d.staged.clear();
  if (!stored) {
    result.reason = error;
    tell(trf("Aviso de pago a {} no guardado: {}", who, error));
    return result;
  }
  if (!d.problems.empty()) {
    result.status = NoticeStatus::Invalid;
    result.reason = joined(d.problems, "; ");
    const fs::path failed = outbox.failed_dir() / result.file.filename();
    // If the move fails, the result keeps the path where the message still lies; the status is
    // Invalid either way.
    if (outbox.move_to_failed(result.file, result.reason, error)) result.file = failed;
    tell(trf("Aviso de pago a {} no enviado: {}; guardado en {}", who, result.reason, result.file.string()));
    return result;
  }
  if (settings_.transport != "smtp" && settings_.transport != "outbox") {
    result.status = NoticeStatus::Pending;
    result.reason = trf("mail.transport desconocido: '{}'", settings_.transport);
    outbox.record_reason(result.file, result.reason, error);
    tell(trf("Aviso de pago a {} no enviado: {}; queda en {}", who, result.reason, result.file.string()));
    return result;
  }
  // Queued is the normal outcome for a notice awaiting review, so it makes no report line.
  if (automatic == 0 || settings_.transport != "smtp") {
    result.status = NoticeStatus::Queued;
    return result;
  }
  // Set by send_now after an earlier timeout, so later notices do not each wait for the same
  // silent server.
  if (!server_silent_.empty()) {
    result.status = NoticeStatus::Pending;
    result.reason = server_silent_;
    outbox.record_reason(result.file, result.reason, error);
    tell(trf("Aviso de pago a {} no enviado: {}; queda en {}", who, result.reason, result.file.string()));
    return result;
  }
  // A message goes out only once it is on disk under its name.
  if (!outbox.flush_filed(error)) {
    result.reason = error;
    tell(trf("Aviso de pago a {} no guardado: {}", who, error));
    return result;
  }
  NoticeResult sent = send_now(result.file);
  // send_now builds a fresh result that knows nothing of the hidden name, so it is carried over
  // for the caller to remove.
  sent.staged = result.staged;
  if (sent.status != NoticeStatus::Sent)
    tell(trf("Aviso de pago a {} no enviado: {}; queda en {}", who, sent.reason, sent.file.string()));
  return sent;
}

NoticeResult MailService::send_now(const fs::path& stored) {
  Outbox outbox(settings_.outbox);
  // Starting as Pending makes a missing password or a Retry outcome leave the message where it is,
  // to be sent again later.
  NoticeResult result{NoticeStatus::Pending, stored, {}, {}};
  std::string password, filing_error;
  if (!smtp_password(settings_, password, result.reason)) {
    outbox.record_reason(stored, result.reason, filing_error);
    return result;
  }
  const SendOutcome outcome = deliver_from_outbox(outbox, settings_, password, stored);
  result.reason = outcome.reason;
  // This affects the notices that follow; the current one keeps its own outcome and reason.
  if (outcome.timed_out) server_silent_ = trf("no se intentó: {} a un aviso anterior", no_answer_reason(settings_));
  switch (outcome.status) {
    case SendStatus::Sent:
      result.status = NoticeStatus::Sent;
      // Only the path is worked out here: the move itself is left to deliver_from_outbox, and the
      // file name stays the same.
      result.file = outbox.sent_dir() / stored.filename();
      break;
    case SendStatus::Retry: break;
    case SendStatus::Refused:
      result.status = NoticeStatus::Refused;
      result.file = outbox.failed_dir() / stored.filename();
      break;
  }
  return result;
}

}  // namespace pgw52
