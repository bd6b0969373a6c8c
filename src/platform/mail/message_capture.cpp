/*
 * Obtains the finished text of a mail by letting libcurl send it to a tiny SMTP server inside this
 * process. capture_curl_message opens a listener on a private local socket, points the curl handle
 * at it and starts a thread that accepts the connection and plays the server's part. The transfer
 * runs on the calling thread meanwhile. The thread is joined before its results are read, so they
 * need no lock.
 */
#include "platform/mail/message_capture.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <thread>

namespace pgw52 {
namespace {

// The receiving end: a minimal mail server for exactly one message.
class CaptureReceiver {
 public:
  explicit CaptureReceiver(int fd) : fd_(fd) {}

  void run() {
    send_line("220 capture");
    std::string line;
    while (read_line(line)) {
      // Tested before the verbs, since a line of the message may itself begin with QUIT or DATA.
      if (in_data_) {
        if (line == ".") {
          in_data_ = false;
          done_ = true;
          send_line("250 stored");
        } else {
          // SMTP doubles a dot that begins a line, so "..x" is stored as ".x". The line end that
          // read_line cut off is put back.
          message_ += (line.size() > 0 && line[0] == '.') ? line.substr(1) : line;
          message_ += "\r\n";
        }
        continue;
      }
      const std::string verb = upper(line.substr(0, 4));
      if (verb == "DATA") {
        in_data_ = true;
        send_line("354 go ahead");
      } else if (verb == "QUIT") {
        send_line("221 bye");
        break;
      } else {
        // This bare reply to EHLO announces no extensions, so neither STARTTLS nor a login is
        // offered.
        send_line("250 ok");  // EHLO, MAIL, RCPT, RSET, NOOP
      }
    }
  }

  bool complete() const { return done_; }
  std::string& message() { return message_; }

 private:
  static std::string upper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
  }

  void send_line(std::string_view text) {
    std::string out(text);
    out += "\r\n";
    std::size_t sent = 0;
    while (sent < out.size()) {
      // With MSG_NOSIGNAL a connection closed by the other side gives an error here instead of a
      // SIGPIPE that would end the process.
      const ssize_t n = ::send(fd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += std::size_t(n);
    }
  }

  // One line without its CRLF; false at the end of the connection.
  bool read_line(std::string& line) {
    while (true) {
      const std::size_t eol = buffer_.find("\r\n", pos_);
      if (eol != std::string::npos) {
        line.assign(buffer_, pos_, eol - pos_);
        pos_ = eol + 2;
        return true;
      }
      // Lines already handed out are dropped only when more bytes are needed. An unfinished line
      // stays at the front, so a CRLF split between two reads is still found.
      buffer_.erase(0, pos_);
      pos_ = 0;
      char chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, std::size_t(n));
    }
  }

  // Borrowed: the thread that accepted the connection closes it.
  int fd_;
  std::string buffer_;
  std::size_t pos_ = 0;
  std::string message_;
  bool in_data_ = false;
  bool done_ = false;
};

// A listening socket in the abstract name space, private to this transfer.
class CaptureListener {
 public:
  CaptureListener() {
    static std::atomic<unsigned> counter{0};
    // The process number separates running processes, the counter separates transfers within one.
    name_ = "pgw52-mail-capture-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The first byte of sun_path stays zero, which marks an abstract name with no file behind it.
    // The length must count exactly that byte and the name, because further zeros would become
    // part of the name.
    std::memcpy(addr.sun_path + 1, name_.data(), name_.size());
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name_.size());
    if (fd_ >= 0 && (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 1) != 0)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~CaptureListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  // Stops a pending accept().
  void stop() { ::shutdown(fd_, SHUT_RDWR); }

  // The connection of this very process (libcurl's); -1 when none came.
  int accept_own() {
    while (true) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return -1;
      ucred cred{};
      socklen_t len = sizeof cred;
      // Other processes can reach an abstract name too, so the kernel is asked who connected; a
      // stranger is closed and the wait goes on.
      if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.pid == ::getpid()) return c;
      ::close(c);
    }
  }

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace

bool capture_curl_message(CURL* easy, std::string& message, std::string& error) {
  CaptureListener listener;
  if (!listener.ok()) {
    error = "no se pudo preparar el mensaje (socket local)";
    return false;
  }
  curl_slist* rcpt = curl_slist_append(nullptr, "<capture@localhost.localdomain>");
  // The host appears only in the protocol, as the connection goes to the abstract socket. URL,
  // sender and the other options stay on the handle afterwards, so a caller reusing it for a real
  // delivery must set its own again.
  curl_easy_setopt(easy, CURLOPT_URL, "smtp://localhost.localdomain");
  curl_easy_setopt(easy, CURLOPT_ABSTRACT_UNIX_SOCKET, listener.name().c_str());
  curl_easy_setopt(easy, CURLOPT_MAIL_FROM, "<capture@localhost.localdomain>");
  curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, rcpt);
  // Closing the connection after the transfer lets the receiver's read end, and with it the
  // thread.
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);

  std::string captured;
  bool complete = false;
  std::thread worker([&] {
    const int fd = listener.accept_own();
    if (fd < 0) return;
    CaptureReceiver receiver(fd);
    receiver.run();
    ::close(fd);
    complete = receiver.complete();
    captured = std::move(receiver.message());
  });
  char curl_error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, curl_error);
  const CURLcode rc = curl_easy_perform(easy);
  // The buffer lives on this stack frame, so the handle must let go of it before the return.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  // If curl failed before connecting, the thread is still waiting in accept and the join would
  // never return without this.
  listener.stop();
  worker.join();
  // The handle keeps a pointer to the list, not a copy, so it is detached before the list is
  // freed.
  curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, nullptr);
  curl_slist_free_all(rcpt);

  // Both are required: curl's success and a message whose closing dot arrived. Otherwise the
  // caller's message is left untouched.
  if (rc != CURLE_OK || !complete) {
    error = std::string("no se pudo preparar el mensaje: ") + (curl_error[0] ? curl_error : curl_easy_strerror(rc));
    return false;
  }
  message = std::move(captured);
  return true;
}

}  // namespace pgw52
