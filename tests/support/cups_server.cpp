/*
 * Runs a private cupsd as a child process and adds one PDF queue to it, then lets tests follow a
 * job to the PDF it leaves. The constructor takes a machine-wide lock, notes the caller's
 * CUPS_SERVER and calls start(); a failed start leaves its reason in why_not_ and is cleaned up by
 * stop(). The queries at the end reach the server through the environment variable that start()
 * sets, so they depend on it still pointing here. stop() ends the child, restores the variable and
 * deletes the folder, and the lock is released last.
 */
#include "support/cups_server.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cups/cups.h>

#include "platform/cups_printer.hpp"

namespace pgw52::test {
namespace fs = std::filesystem;
namespace {

constexpr const char* cupsd = "/usr/sbin/cupsd";
constexpr const char* cups_pdf_backend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* cups_pdf_ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Returns at most the last 600 bytes of a log, enough for a failure message. A file that cannot be
// opened gives an empty string, so callers may add a log that was not written yet.
std::string tail_of(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  const std::string all = s.str();
  return all.size() > 600 ? all.substr(all.size() - 600) : all;
}

// Runs a command with its output into `log`; returns its exit status.
int run_and_wait(std::vector<std::string> args, const std::string& log) {
  // These pointers lead into the strings of `args`, which is taken by value and must stay
  // unchanged until posix_spawn returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output is appended, and descriptor 1 must be opened before it is duplicated to 2, so that both
  // streams end in the log.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the first argument must be a full path.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Folders where cups-pdf leaves the PDF of an anonymous job.
std::vector<fs::path> output_folders() { return {"/var/spool/cups-pdf/ANONYMOUS"}; }

}  // namespace

CupsServer::CupsServer() {
  // Every test print server writes into the same cups-pdf folder and numbers
  // its jobs from 1: test programs running side by side take turns.
  lock_fd_ = ::open("/tmp/pgw52-cups-tests.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  // This waits without limit for another holder. The lock belongs to the open file, and O_CLOEXEC
  // keeps cupsd from inheriting the descriptor and holding the lock after this process has closed
  // it.
  if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_EX);
  // The former value must be saved before start(), which overwrites the variable.
  if (const char* s = std::getenv("CUPS_SERVER")) {
    had_server_ = true;
    former_server_ = s;
  }
  if (!start()) stop();
}

// The server is stopped before the lock is given up, so the next test program does not print while
// this one's cupsd is still running.
CupsServer::~CupsServer() {
  stop();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

CupsServer& CupsServer::shared() {
  static CupsServer server;
  return server;
}

void CupsServer::point_here() const { setenv("CUPS_SERVER", socket_.c_str(), 1); }

// Each early return uses the comma operator to store the reason and yield false. Steps already
// taken are not undone here: the constructor calls stop() for that, which copes with a start
// broken off at any point.
bool CupsServer::start() {
  if (getuid() != 0) return why_not_ = "cupsd needs root here", false;
  if (access(cupsd, X_OK) != 0) return why_not_ = "cupsd is not installed (Debian package cups)", false;
  if (access(cups_pdf_backend, F_OK) != 0 || access(cups_pdf_ppd, R_OK) != 0)
    return why_not_ = "cups-pdf is not installed (Debian package printer-driver-cups-pdf)", false;

  char pattern[] = "/tmp/pgw52-cups.XXXXXX";
  if (!mkdtemp(pattern)) return why_not_ = "cannot make a temporary folder", false;
  folder_ = pattern;
  const fs::path d(folder_);
  // mkdtemp makes the folder for its owner alone. cupsd runs its filters under an unprivileged
  // user, which must be able to pass through the folder to reach the spool and temporary files.
  fs::permissions(d, fs::perms(0755));
  for (const char* sub : {"spool", "cache", "state", "log", "tmp", "ppd"}) fs::create_directory(d / sub);
  fs::permissions(d / "tmp", fs::perms(01777));
  socket_ = folder_ + "/cups.sock";
  write_text(d / "cupsd.conf", "Listen " + socket_ +
                                   "\nLogLevel info\nWebInterface No\nBrowsing No\n"
                                   "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  write_text(d / "cups-files.conf", "ServerRoot " + folder_ + "\nRequestRoot " + folder_ + "/spool\nCacheDir " +
                                        folder_ + "/cache\nStateDir " + folder_ + "/state\nTempDir " + folder_ +
                                        "/tmp\nErrorLog " + folder_ + "/log/error_log\nAccessLog " + folder_ +
                                        "/log/access_log\nPageLog " + folder_ + "/log/page_log\nPrintcap " + folder_ +
                                        "/printcap\n"
                                        "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSandboxing Relaxed\n");

  const std::string conf = folder_ + "/cupsd.conf", files = folder_ + "/cups-files.conf";
  // The parent's number is taken before the fork because PR_SET_PDEATHSIG does not report a parent
  // that died before the prctl call. In that case getppid() already differs and the child leaves
  // by itself.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) return why_not_ = "cannot fork", false;
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test program
    if (getppid() != parent) _exit(1);
    const int log = open((folder_ + "/log/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    // With -f cupsd stays in the foreground, so pid_ remains the number of the server itself and
    // stop() can signal it and wait for it.
    execl(cupsd, cupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    // Reached when execl failed. _exit skips the exit handlers and stream buffers copied from the
    // test program, which must not run twice.
    _exit(127);
  }

  // This must come before the loop below, whose printer query would otherwise go to whatever
  // server the environment named before.
  point_here();
  cupsSetUser("pgw52-prueba");  // not a local user: cups-pdf files the PDFs as anonymous
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The socket file may exist before cupsd answers on it, so both are awaited, for up to 15
  // seconds.
  while (!fs::exists(socket_) || !cups_default_printer().ok) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has already collected the child, so its number may be reused; -1 keeps stop() from
      // signalling another process.
      pid_ = -1;
      return why_not_ = "cupsd ended at once: " + tail_of(d / "log/error_log") + tail_of(d / "log/cupsd.out"), false;
    }
    if (std::chrono::steady_clock::now() > until)
      return why_not_ = "cupsd does not answer: " + tail_of(d / "log/error_log"), false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // After -p, the option -E enables the queue and makes it accept jobs; placed before it, -E would
  // ask for encryption instead.
  if (run_and_wait({"/usr/sbin/lpadmin", "-h", socket_, "-p", queue, "-E", "-v", "cups-pdf:/", "-P", cups_pdf_ppd},
                   folder_ + "/log/lpadmin.out") != 0)
    return why_not_ = "lpadmin could not add the PDF queue: " + tail_of(d / "log/lpadmin.out"), false;
  return true;
}

void CupsServer::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting for the end of cupsd keeps it from writing into the folder while that is being
    // deleted.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (had_server_)
    setenv("CUPS_SERVER", former_server_.c_str(), 1);
  else
    unsetenv("CUPS_SERVER");
  if (!folder_.empty()) {
    std::error_code ec;
    // The error code form does not throw, which matters because the destructor comes through here.
    fs::remove_all(folder_, ec);
  }
}

std::string CupsServer::wait_for_output(int job_id, std::string_view title, int seconds) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    const CupsJob job = cups_job(job_id);
    if (job.found && job.state >= 7) {  // canceled, aborted or completed
      for (const fs::path& dir : output_folders()) {
        std::error_code ec;
        // The folder may not exist before the first job has printed; with the error code that
        // gives an empty listing and another round.
        for (const auto& e : fs::directory_iterator(dir, ec))
          if (const std::string name = e.path().filename().string();
              name.find(title) != std::string::npos && name.find("job_" + std::to_string(job_id)) != std::string::npos)
            return e.path().string();
      }
      // State 9 is completed, and its PDF may still be on the way, so the search goes on until the
      // time is up. States 7 and 8, canceled and aborted, end it at once with "".
      if (job.state != 9) return "";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return "";
}

int CupsServer::last_job_id() const {
  cups_job_t* jobs = nullptr;
  // Finished jobs are included, and 0 asks for the jobs of all users. On an error n is -1, the
  // loop does not run and the result is 0.
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
  int last = 0;
  for (int i = 0; i < n; ++i) last = std::max(last, jobs[i].id);
  cupsFreeJobs(n, jobs);
  return last;
}

void write_test_pdf(const std::string& path, int pages) {
  // The size is in points, 72 to the inch: 612 by 792 is a Letter page of 8.5 by 11 inches.
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 612, 792);
  cairo_t* cr = cairo_create(surface);
  for (int i = 1; i <= pages; ++i) {
    cairo_rectangle(cr, 72, 72, 40.0 * i, 20);  // a mark as wide as the page number
    cairo_fill(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing the surface writes the end of the PDF, so the file is complete when the function
  // returns.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

}  // namespace pgw52::test
