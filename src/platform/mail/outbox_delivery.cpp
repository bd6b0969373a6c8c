/*
 * Takes the waiting messages of an outbox one after another, sends each and files it by the
 * result. deliver_from_outbox handles a single message; send_outbox checks the settings, obtains
 * the password once and then calls it in a loop, reporting and counting. The status of the sending
 * decides both where the file goes and which counter rises. A failure to file the message is added
 * to the reason and leaves the status as it was.
 */
#include "platform/mail/outbox_delivery.hpp"
#include "platform/messages.hpp"

#include <fstream>
#include <sstream>

#include "platform/mail/mail_part.hpp"
#include "platform/mail/smtp_password.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

// Binary mode keeps the CRLF line ends and the length exactly as stored.
bool read_whole(const fs::path& file, std::string& content) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  content = buf.str();
  return true;
}

// Keeps the reason of the sending in front: "A" and then "B" give "A; B", while an empty reason
// gives just "B".
void note_filing_trouble(SendOutcome& outcome, const std::string& error) {
  outcome.reason += (outcome.reason.empty() ? "" : "; ") + error;
}

}  // namespace

SendOutcome deliver_from_outbox(Outbox& outbox, const MailSettings& settings, const std::string& password,
                                const fs::path& eml) {
  std::string content;
  // Nothing is filed here: the message stays in the outbox and no reason file is written.
  if (!read_whole(eml, content)) return {SendStatus::Retry, trf("no se puede leer {}", eml.string())};
  SendOutcome outcome = mail_part().send(settings, password, content);
  std::string error;
  bool filed = true;
  switch (outcome.status) {
    case SendStatus::Sent: filed = outbox.move_to_sent(eml, error); break;
    case SendStatus::Retry: filed = outbox.record_reason(eml, outcome.reason, error); break;
    case SendStatus::Refused: filed = outbox.move_to_failed(eml, outcome.reason, error); break;
  }
  if (!filed) note_filing_trouble(outcome, error);
  return outcome;
}

int send_outbox(const MailSettings& settings, std::ostream& report,
                const std::function<void(const fs::path& eml)>& delivered) {
  if (settings.smtp_url.empty()) {
    report << "pgw52: " << tr("no se puede enviar: mail.smtp_url no está definido") << "\n";
    return 2;
  }
  if (settings.outbox.empty()) {
    report << "pgw52: " << tr("no se puede enviar: mail.outbox no está definido") << "\n";
    return 2;
  }
  // A folder that is not there is a mistaken name, not an empty outbox.
  std::error_code ec;
  // The overload with `ec` does not throw; a path that cannot be examined counts as no folder.
  if (!fs::is_directory(settings.outbox, ec)) {
    report << "pgw52: " << trf("no se puede enviar: la bandeja de salida {} no existe", settings.outbox) << "\n";
    return 2;
  }
  std::string password, error;
  if (!smtp_password(settings, password, error)) {
    report << "pgw52: " << trf("no se puede enviar: {}", error) << "\n";
    return 2;
  }
  Outbox outbox(settings.outbox);
  int sent = 0, waiting = 0, refused = 0;
  // The list is taken once, before files start to move out of the folder. Messages stored during
  // the run wait for the next one.
  const std::vector<fs::path> pending = outbox.pending();
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const fs::path& eml = pending[i];
    const SendOutcome outcome = deliver_from_outbox(outbox, settings, password, eml);
    const std::string name = eml.filename().string();
    switch (outcome.status) {
      case SendStatus::Sent:
        ++sent;
        report << "pgw52: " << trf("enviado {}", name) << "\n";
        // An empty std::function would throw when called. `eml` is the path the message had before
        // it was filed, so the file is normally no longer there.
        if (delivered) delivered(eml);
        break;
      case SendStatus::Retry:
        ++waiting;
        report << "pgw52: " << trf("pendiente {}: {}", name, outcome.reason) << "\n";
        break;
      case SendStatus::Refused:
        ++refused;
        report << "pgw52: " << trf("rechazado {} (guardado en failed/): {}", name, outcome.reason) << "\n";
        break;
    }
    // A server that does not answer would cost the same wait for every message.
    if (outcome.timed_out && i + 1 < pending.size()) {
      // With 10 messages and a timeout at i = 3, 10 - 3 - 1 = 6 are left. The one that timed out
      // was already counted in the switch, so the three totals still add up to 10.
      const std::size_t left = pending.size() - i - 1;
      waiting += int(left);
      report << "pgw52: "
             << trf("{} mensajes más quedan pendientes sin intentarlo: el servidor de correo no respondió", left)
             << "\n";
      break;
    }
  }
  report << "pgw52: " << trf("{} enviados, {} pendientes, {} rechazados", sent, waiting, refused) << "\n";
  return waiting == 0 && refused == 0 ? 0 : 1;
}

}  // namespace pgw52
