/*
 * Starts the command in a child process attached to a new pseudo-terminal, sends it the typed
 * text, and collects what appears on the screen until the terminal closes or the time limit
 * passes. The child's environment points into a scratch folder, which is removed once the child
 * has been reaped. Setup failures throw, while the child's own failure shows in the returned
 * status.
 */
#include "app/terminal_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pgw52::e2e {

TerminalOutcome run_on_terminal(const std::vector<std::string>& args, const std::string& typed,
                                std::map<std::string, std::string> env) {
  std::string pattern = (fs::temp_directory_path() / "pgw52-e2e-tty-XXXXXX").string();
  // mkdtemp replaces the X's in `pattern` itself, so the path is copied only afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
  const fs::path scratch = pattern;
  fs::create_directory(scratch / "tmp");
  const std::map<std::string, std::string> defaults = {{"TMPDIR", (scratch / "tmp").string()},
                                                       {"CUPS_SERVER", (scratch / "no-print-server.sock").string()},
                                                       {"XDG_CONFIG_HOME", (scratch / "config").string()},
                                                       {"PGW52_CONFIG", ""},
                                                       {"DISPLAY", ""},
                                                       {"LANGUAGE", ""},
                                                       {"LC_ALL", ""},
                                                       {"LC_MESSAGES", ""},
                                                       {"LANG", ""}};
  // try_emplace leaves existing names alone, so a value passed by the caller wins over the
  // default.
  for (const auto& [name, value] : defaults) env.try_emplace(name, value);

  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("cannot open a pseudo-terminal");
  // In the child, forkpty has already made the terminal its standard input, output and error. If
  // execv fails, the child ends with status 127.
  if (pid == 0) {
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(PGW52_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(PGW52_BINARY, argv.data());
    ::_exit(127);
  }
  if (!typed.empty() && ::write(master, typed.data(), typed.size()) != ssize_t(typed.size()))
    throw std::runtime_error("cannot type on the pseudo-terminal");

  TerminalOutcome o;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // Waits at most 100 ms at a time, so that a silent child still lets the loop reach the
    // deadline check.
    const int ready = ::poll(&p, 1, 100);
    if (ready > 0) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        o.screen.append(buf, std::size_t(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // EIO: the child closed its end of the terminal
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  // A child killed at the deadline did not exit by itself, so the status stays at -1.
  if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
  std::error_code ec;
  // With an error code, a failed cleanup does not throw and the outcome is still returned.
  fs::remove_all(scratch, ec);
  return o;
}

}  // namespace pgw52::e2e
