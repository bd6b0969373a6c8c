/*
 * Each child gets a scratch folder that holds its captured output and, by default, its TMPDIR. The
 * constructor fills in environment defaults and spawns the program with its output going to files
 * there; wait() polls until the child ends, then turns its status and those files into an Outcome.
 * The destructor kills a child that was not waited for and deletes the folder, so anything needed
 * from it must be read first. The free functions at the end wrap this cycle for common uses.
 */
#include "app/pgw52_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>


namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

// Inherited entries named in `env` are dropped before the new ones are appended, so the child sees
// one value per name: TMPDIR=/tmp with env TMPDIR=/x yields only TMPDIR=/x.
std::vector<std::string> environment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos && env.contains(entry.substr(0, eq))) continue;
    out.push_back(entry);
  }
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// The pointers borrow the strings' buffers, so `texts` must outlive the spawn and stay unmodified.
// The closing null marks the end of the array for exec.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// Replaces existing content. The explicit flush makes a write error surface here, since the
// stream's destructor would swallow it.
void write_text(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

Pgw52Process::Pgw52Process(const std::vector<std::string>& args, std::map<std::string, std::string> env)
    : Pgw52Process(PGW52_BINARY, args, std::move(env)) {}

Pgw52Process::Pgw52Process(const std::string& program, const std::vector<std::string>& args,
                           std::map<std::string, std::string> env) {
  std::string pattern = (fs::temp_directory_path() / "pgw52-e2e-child-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
  scratch_ = pattern;
  if (env.contains("TMPDIR")) {
    tmp_ = env["TMPDIR"];
  } else {
    tmp_ = scratch_ / "tmp";
    fs::create_directory(tmp_);
    env["TMPDIR"] = tmp_.string();
  }
  if (!env.contains("CUPS_SERVER")) env["CUPS_SERVER"] = (scratch_ / "no-print-server.sock").string();
  if (!env.contains("XDG_CONFIG_HOME")) env["XDG_CONFIG_HOME"] = (scratch_ / "config").string();
  // Set to empty rather than left out, so that an inherited value is overridden.
  if (!env.contains("PGW52_CONFIG")) env["PGW52_CONFIG"] = "";
  // The messages in the program's own language unless a test asks for another.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    if (!env.contains(name)) env[name] = "";

  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = environment(env);
  auto argv = pointers(argv_texts);
  auto envp = pointers(env_texts);

  const std::string out = (scratch_ / "stdout").string(), err = (scratch_ / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The error comes back as the return value, not in errno.
  const int rc = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
}

Pgw52Process::~Pgw52Process() {
  if (pid_ > 0 && !done_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(scratch_, ec);
}

void Pgw52Process::send(int signal) const {
  // Once wait() has reaped the child, its pid may belong to another process, hence the check of
  // done_.
  if (pid_ > 0 && !done_) ::kill(pid_, signal);
}

// Call it once per object: a second call finds no child to reap and throws.
Outcome Pgw52Process::wait(std::chrono::seconds limit) {
  Outcome o;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    // A child killed at the limit is reported like any other signalled one: signal 9, status -1.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  done_ = true;
  if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  o.out = file_text(scratch_ / "stdout");
  o.err = file_text(scratch_ / "stderr");
  return o;
}

std::string Pgw52Process::err_so_far() const { return file_text(scratch_ / "stderr"); }

namespace {
// Where the closing line lies: the last line that is one. After it a run
// that wrote to its error log lists the first of those lines.
std::pair<std::size_t, std::size_t> closing_span(const std::string& err) {
  for (std::size_t end = err.size(); end > 0;) {
    // Searching from end - 2 skips the newline that ends the current line. In "ab\ncd\n", end 6
    // finds the newline at 2, so the line is [3, 6).
    const std::size_t nl = err.rfind('\n', end - 1 == 0 ? 0 : end - 2);
    // With end 1 the newline found may be the line's own; start would equal end and the loop would
    // never finish.
    const std::size_t start = nl == std::string::npos || end == 1 ? 0 : nl + 1;
    if (err.compare(start, 15, "pgw52: Corrida ") == 0) return {start, end};
    if (start == 0) break;
    end = start;
  }
  // No closing line gives an empty span at the end: closing() is empty and notes() is the whole
  // text.
  return {err.size(), err.size()};
}
}  // namespace

std::string Outcome::closing() const {
  const auto [start, end] = closing_span(err);
  return err.substr(start, end - start);
}
std::string Outcome::notes() const {
  const auto [start, end] = closing_span(err);
  return err.substr(0, start) + err.substr(end);
}

bool wait_for(const std::function<bool()>& ready) {
  // 20000 sleeps of 500 µs make the ten seconds.
  for (int i = 0; i < 20000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

bool first_page_written(const std::string& tmpfile) {
  std::error_code ec;
  // A lookup error counts as not written yet, so polling goes on.
  return fs::exists(tmpfile + "001.wmf", ec);
}

Outcome run_pgw52(const std::vector<std::string>& args, std::map<std::string, std::string> env) {
  Pgw52Process p(args, std::move(env));
  return p.wait();
}

std::chrono::milliseconds timed_run(const std::vector<std::string>& args, Outcome& outcome) {
  const auto start = std::chrono::steady_clock::now();
  outcome = run_pgw52(args);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

void kill_after(const std::vector<std::string>& args, std::chrono::milliseconds at) {
  Pgw52Process run(args);
  std::this_thread::sleep_for(at);
  run.send(SIGKILL);
  // Reaps the child; if it had ended before `at`, the signal changed nothing.
  run.wait();
}

Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    std::map<std::string, std::string> env) {
  Pgw52Process p(program, args, std::move(env));
  return p.wait();
}

}  // namespace pgw52::e2e
