/*
 * Starts a Python SMTP server as a child process and turns the folders it writes below the inbox
 * into ReceivedMail values. The constructor returns once the server has written its port file, so
 * url() is usable from then on. received() reads the inbox afresh at each call, and stop() may be
 * called before the destructor, leaving the messages readable.
 */
#include "support/mail_test_server.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace pgw52::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

ReceivedMail read_received(const fs::path& folder) {
  ReceivedMail m;
  for (const auto& line : lines_of(read_file(folder / "envelope.txt"))) {
    // The text after the prefix is taken: "MAIL FROM " has 10 characters and "RCPT TO " has 8.
    // Recipients keep their order in the file.
    if (line.rfind("MAIL FROM ", 0) == 0) m.mail_from = line.substr(10);
    if (line.rfind("RCPT TO ", 0) == 0) m.rcpt_to.push_back(line.substr(8));
  }
  for (const auto& line : lines_of(read_file(folder / "headers.txt"))) {
    // The first ": " splits the line, so "Subject: Re: x" gives "Subject" and "Re: x". Of a header
    // that occurs twice the last value stays.
    const auto colon = line.find(": ");
    if (colon != std::string::npos) m.headers[line.substr(0, colon)] = line.substr(colon + 2);
  }
  m.body = read_file(folder / "body.txt");
  m.defects = read_file(folder / "defects.txt");
  m.raw = read_file(folder / "raw.eml");
  // The attachments folder must exist even for a mail without attachments, since the iterator
  // throws when it cannot open it.
  for (const auto& e : fs::directory_iterator(folder / "attachments"))
    m.attachments[e.path().filename().string()] = read_file(e.path());
  return m;
}

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "pgw52-mail-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so `pattern` holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

TestSmtpServer::TestSmtpServer(fs::path inbox, Options options) : inbox_(std::move(inbox)) {
  fs::create_directories(inbox_);
  const fs::path port_file = inbox_ / ".port";
  // The port file is the sign that the server is ready. One left by an earlier server in the same
  // inbox would end the wait too soon and give an old port.
  fs::remove(port_file);
  const std::string script = std::string(PGW52_SOURCE_DIR) + "/tests/support/smtp_server.py";
  const std::string port = std::to_string(options.port), reply = std::to_string(options.reply);
  pid_ = ::fork();
  if (pid_ == 0) {
    std::vector<const char*> argv{"python3",         script.c_str(), "--dir",      inbox_.c_str(), "--port-file",
                                  port_file.c_str(), "--port",       port.c_str(), "--reply",      reply.c_str()};
    if (options.drop) argv.push_back("--drop");
    if (options.swallow) argv.push_back("--swallow");
    if (options.silent) argv.push_back("--silent");
    argv.push_back(nullptr);
    ::execv("/usr/bin/python3", const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  // Up to 200 rounds of 50 ms, about 10 seconds. A child that ends earlier, for instance because
  // python3 could not be run, is noticed by waitpid at once.
  for (int i = 0; i < 200 && !fs::exists(port_file); ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("test mail server did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!fs::exists(port_file)) {
    // The destructor does not run for an object whose constructor throws, so the child must be
    // ended here.
    stop();
    throw std::runtime_error("test mail server not ready");
  }
  // The port is read back because with options.port at 0 the number is not known beforehand.
  port_ = std::stoi(read_file(port_file));
}

TestSmtpServer::~TestSmtpServer() { stop(); }

void TestSmtpServer::stop() {
  // Makes a second call harmless, and keeps -1 away from kill, where it would address all
  // processes this one may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::vector<ReceivedMail> TestSmtpServer::received() const {
  std::vector<fs::path> folders;
  for (const auto& e : fs::directory_iterator(inbox_))
    if (e.is_directory() && e.path().extension() != ".tmp") folders.push_back(e.path());
  // The order of the result is that of the folder names, whatever order the directory gives;
  // folders ending in .tmp were left out above.
  std::sort(folders.begin(), folders.end());
  std::vector<ReceivedMail> out;
  for (const auto& f : folders) out.push_back(read_received(f));
  return out;
}

MailSettings smtp_settings(const TestSmtpServer& server, const fs::path& outbox) {
  MailSettings settings;
  settings.transport = "smtp";
  settings.outbox = outbox.string();
  settings.smtp_url = server.url();
  return settings;
}

}  // namespace pgw52::test
