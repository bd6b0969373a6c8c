#include "platform/mail/notice_message.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>

#include "platform/mail/message_capture.hpp"
#include "platform/mail/text_encoding.hpp"

namespace pgw52 {
namespace {

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct SlistDeleter {
  void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};

bool ends_with_nocase(const std::string& s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != tail[i]) return false;
  }
  return true;
}

// RFC 5322 date in the local zone, with English names whatever the locale.
std::string rfc5322_date(std::time_t now) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&now, &tm);
  const long offset_min = tm.tm_gmtoff / 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, offset_min < 0 ? '-' : '+',
                std::labs(offset_min) / 60, std::labs(offset_min) % 60);
  return buf;
}

std::string message_id(const std::string& from) {
  static std::atomic<unsigned> counter{0};
  const auto at = from.rfind('@');
  const std::string domain = at == std::string::npos ? "localhost" : from.substr(at + 1);
  const auto ns = std::chrono::system_clock::now().time_since_epoch().count();
  return "<" + std::to_string(ns) + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + "@" +
         domain + ">";
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

std::string crlf_lines(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

curl_slist* header_lines(const NoticeMessage& n) {
  curl_slist* h = nullptr;
  h = curl_slist_append(h, ("Date: " + rfc5322_date(std::time(nullptr))).c_str());
  h = curl_slist_append(h, ("From: " + n.from).c_str());
  h = curl_slist_append(h, ("To: " + joined(n.to)).c_str());
  h = curl_slist_append(h, ("Subject: " + encode_header_value("Subject", single_line(n.subject))).c_str());
  h = curl_slist_append(h, ("Message-ID: " + message_id(n.from)).c_str());
  return h;
}

bool add_parts(curl_mime* mime, const NoticeMessage& n, std::string& error) {
  curl_mimepart* text = curl_mime_addpart(mime);
  const std::string body = crlf_lines(n.body);
  curl_mime_data(text, body.data(), body.size());
  curl_mime_type(text, "text/plain; charset=UTF-8");
  curl_mime_encoder(text, "quoted-printable");
  for (const auto& file : n.attachments) {
    curl_mimepart* part = curl_mime_addpart(mime);
    if (curl_mime_filedata(part, file.c_str()) != CURLE_OK) {
      error = "no se puede leer el adjunto " + file;
      return false;
    }
    curl_mime_type(part, attachment_type(file).c_str());
    curl_mime_encoder(part, "base64");
  }
  return true;
}

}  // namespace

std::string attachment_type(const std::string& file_name) {
  if (ends_with_nocase(file_name, ".pdf")) return "application/pdf";
  if (ends_with_nocase(file_name, ".wmf")) return "image/wmf";
  return "application/octet-stream";
}

bool compose_message(const NoticeMessage& notice, std::string& eml, std::string& error) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    error = "no se pudo iniciar libcurl";
    return false;
  }
  std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(easy.get()));
  std::unique_ptr<curl_slist, SlistDeleter> headers(header_lines(notice));
  if (!add_parts(mime.get(), notice, error)) return false;
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_MIMEPOST, mime.get());
  return capture_curl_message(easy.get(), eml, error);
}

}  // namespace pgw52
