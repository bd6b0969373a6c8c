// The built pgw52 command run as a child process for the tests: arguments
// passed as they are (no shell), standard input from /dev/null, standard
// output and error captured, the exit status or the ending signal kept.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pgw52::e2e {

struct Outcome {
  int status = -1;  // exit status; -1 when the child ended by a signal
  int signal = 0;   // the ending signal, 0 when it exited
  std::string out;  // standard output
  std::string err;  // standard error

  // The closing line of `pgw52 run` (the last such line of standard error,
  // followed only by the excerpt of the run's error log), and what standard
  // error says besides it.
  std::string closing() const;
  std::string notes() const;
};

class Pgw52Process {
 public:
  // Starts `pgw52 args...`. `env` adds to or replaces the inherited
  // environment; TMPDIR, unless given, points at a folder of this process
  // object (see scratch_tmp()), and CUPS_SERVER, unless given, at a socket where no
  // print server listens, so that no test reaches a print server of the machine.
  // Unless given, XDG_CONFIG_HOME points at an empty folder of this object and
  // PGW52_CONFIG is empty, so that no configuration file of the user is read.
  // The locale variables, unless given, are empty: the messages come in Spanish.
  explicit Pgw52Process(const std::vector<std::string>& args, std::map<std::string, std::string> env = {});
  // Starts another program (found on PATH) in the same surroundings.
  Pgw52Process(const std::string& program, const std::vector<std::string>& args,
               std::map<std::string, std::string> env = {});
  ~Pgw52Process();
  Pgw52Process(const Pgw52Process&) = delete;
  Pgw52Process& operator=(const Pgw52Process&) = delete;

  pid_t pid() const { return pid_; }
  void send(int signal) const;
  // Waits for the end (killing the child after `limit`) and reads what it wrote.
  Outcome wait(std::chrono::seconds limit = std::chrono::seconds(60));
  // What the child has written on standard error so far.
  std::string err_so_far() const;
  // The child's TMPDIR, where the run keeps its page files while it works.
  const std::filesystem::path& scratch_tmp() const { return tmp_; }

 private:
  std::filesystem::path scratch_, tmp_;
  pid_t pid_ = -1;
  bool done_ = false;
};

// Polls `ready` for up to ten seconds; whether it became true.
bool wait_for(const std::function<bool()>& ready);
// True once a run that keeps page copies at the output base `tmpfile` has
// finished its first page (it is then inside the order cycle).
bool first_page_written(const std::string& tmpfile);

// Runs pgw52 to its end.
Outcome run_pgw52(const std::vector<std::string>& args, std::map<std::string, std::string> env = {});
// Runs `pgw52 args...` to its end as run_pgw52 does and says how long it took.
std::chrono::milliseconds timed_run(const std::vector<std::string>& args, Outcome& outcome);
// Starts `pgw52 args...`, kills it outright (SIGKILL) after `at` and waits for its end.
void kill_after(const std::vector<std::string>& args, std::chrono::milliseconds at);
// Runs another program to its end, as Pgw52Process(program, args, env).
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    std::map<std::string, std::string> env = {});

std::string file_text(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);

}  // namespace pgw52::e2e
