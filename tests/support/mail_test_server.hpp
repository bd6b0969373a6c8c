// The test mail server (smtp_server.py) run as a child process on 127.0.0.1,
// and the messages it received, as Python's e-mail parser read them.
#pragma once

#include "platform/mail/mail_settings.hpp"
#include "support/files.hpp"

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pgw52::test {

struct ReceivedMail {
  std::string mail_from;
  std::vector<std::string> rcpt_to;
  std::map<std::string, std::string> headers;      // decoded values
  std::string body;                                // decoded text part
  std::map<std::string, std::string> attachments;  // file name -> decoded bytes
  std::string defects;                             // parser defects, empty when sound
  std::string raw;
};

class TestSmtpServer {
 public:
  struct Options {
    int port = 0;          // 0: any free port
    int reply = 250;       // answer to the end of DATA
    bool drop = false;     // close the connection instead of answering the data
    bool swallow = false;  // keep the message, then never answer the data
    bool silent = false;   // take the connection and never answer at all
  };

  // Starts the server; every accepted message is kept below `inbox`.
  TestSmtpServer(std::filesystem::path inbox, Options options);
  explicit TestSmtpServer(std::filesystem::path inbox) : TestSmtpServer(std::move(inbox), Options{}) {}
  ~TestSmtpServer();
  TestSmtpServer(const TestSmtpServer&) = delete;
  TestSmtpServer& operator=(const TestSmtpServer&) = delete;

  void stop();
  int port() const { return port_; }
  std::string url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
  std::vector<ReceivedMail> received() const;

 private:
  std::filesystem::path inbox_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A fresh folder below the system's temporary folder, removed with its content.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  std::filesystem::path path;
};

// Settings that send at once through `server` and keep the notices in `outbox`.
MailSettings smtp_settings(const TestSmtpServer& server, const std::filesystem::path& outbox);

}  // namespace pgw52::test
