#include "platform/mail/smtp_sender.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/mail/message_envelope.hpp"
#include "platform/messages.hpp"

namespace pgw52 {
namespace {

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};

struct UploadSource {
  std::string_view data;
  std::size_t pos = 0;
};

// libcurl calls this repeatedly, each time with room for size * count bytes. pos never passes the
// end of the data, so the subtraction cannot wrap, and the 0 returned once everything is copied
// tells libcurl that the upload is complete.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* userdata) {
  auto* src = static_cast<UploadSource*>(userdata);
  const std::size_t n = std::min(size * count, src->data.size() - src->pos);
  std::memcpy(buffer, src->data.data() + src->pos, n);
  src->pos += n;
  return n;
}

bool starts_with(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Problems of the connection or of our login are worth another try; a 5xx
// answer to the message itself is not.
SendStatus status_for(CURLcode rc, long response_code) {
  if (rc == CURLE_OK) return SendStatus::Sent;
  // Tested before the 5xx range because a rejected login also arrives with a 5xx code: a 535 reply
  // to the login gives Retry, not Refused.
  if (rc == CURLE_LOGIN_DENIED || rc == CURLE_USE_SSL_FAILED) return SendStatus::Retry;
  if (response_code >= 500 && response_code <= 599) return SendStatus::Refused;
  return SendStatus::Retry;
}

void set_connection(CURL* easy, const MailSettings& settings, const std::string& password) {
  curl_easy_setopt(easy, CURLOPT_URL, settings.smtp_url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A server that takes the connection and then stays silent (no greeting, no
  // answer to a command or to the data) costs one wait of mail.timeout.
  const long wait = settings.timeout_seconds;
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, wait);
  curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, wait);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, wait);
  // Limit for the whole transfer, however steadily it moves: a timeout of 60 gives 300 s, one of
  // 200 gives 400 s.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, std::max(300L, 2 * wait));
  const bool login = !settings.smtp_user.empty();
  if (starts_with(settings.smtp_url, "smtp://"))
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  if (login) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, settings.smtp_user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
  }
}

// libcurl says goodbye (QUIT) to a server that did not answer, and would wait
// for its answer as long again: the connection is shut first, so that the
// goodbye fails at once. The socket itself stays libcurl's to close.
void end_silent_connection(CURL* easy) {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
    ::shutdown(socket, SHUT_RDWR);
}

}  // namespace

SendOutcome send_message(const MailSettings& settings, const std::string& password, std::string_view eml) {
  Envelope envelope;
  std::string error;
  if (!read_envelope(eml, envelope, error)) return {SendStatus::Refused, error};
  if (!starts_with(settings.smtp_url, "smtp://") && !starts_with(settings.smtp_url, "smtps://"))
    return {SendStatus::Retry, tr("mail.smtp_url debe empezar con smtp:// o smtps://")};

  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return {SendStatus::Retry, tr("no se pudo iniciar libcurl")};
  curl_slist* rcpt = nullptr;
  for (const auto& to : envelope.to) rcpt = curl_slist_append(rcpt, ("<" + to + ">").c_str());
  std::unique_ptr<curl_slist, SlistDeleter> rcpt_list(rcpt);
  const std::string from = "<" + envelope.from + ">";
  UploadSource source{eml};
  char curl_error[CURL_ERROR_SIZE] = "";

  set_connection(easy.get(), settings, password);
  curl_easy_setopt(easy.get(), CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_READFUNCTION, &read_upload);
  curl_easy_setopt(easy.get(), CURLOPT_READDATA, &source);
  curl_easy_setopt(easy.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(eml.size()));
  curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, curl_error);
  const CURLcode rc = curl_easy_perform(easy.get());
  long response = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response);

  SendOutcome out{status_for(rc, response), {}};
  out.timed_out = rc == CURLE_OPERATION_TIMEDOUT;
  if (out.timed_out) end_silent_connection(easy.get());
  if (out.status != SendStatus::Sent) {
    if (out.timed_out) out.reason = no_answer_reason(settings) + ": ";
    out.reason += curl_error[0] ? curl_error : curl_easy_strerror(rc);
    if (response > 0) out.reason += trf(" (respuesta del servidor {})", std::to_string(response));
  }
  return out;
}

}  // namespace pgw52
