// A throw-away print server for the printing tests: cupsd started in a
// temporary folder, listening only on a socket in that folder, with one
// PDF-writing queue (cups-pdf). While it runs, CUPS_SERVER points at it.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace pgw52::test {

class CupsServer {
 public:
  static constexpr const char* queue = "PGW52PDF";

  CupsServer();
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // One server for the whole test program, started on first use.
  static CupsServer& shared();

  bool running() const { return pid_ > 0 && why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }
  const std::string& socket() const { return socket_; }
  const std::string& folder() const { return folder_; }

  // Points CUPS_SERVER at this server (again), e.g. after a test moved it.
  void point_here() const;
  // Waits until the job has ended and the queue has written its PDF, which
  // carries the job's title in its name; returns the PDF's path or "".
  std::string wait_for_output(int job_id, std::string_view title, int seconds = 60) const;
  // Number of the newest job of the queue; 0 when it has none.
  int last_job_id() const;

 private:
  bool start();
  void stop();

  std::string folder_;
  std::string socket_;
  std::string why_not_;
  std::string former_server_;
  bool had_server_ = false;
  pid_t pid_ = -1;
  int lock_fd_ = -1;  // held while this server runs: test programs print one at a time
};

// A small real PDF of `pages` pages drawn with cairo (no text, so no font set-up).
void write_test_pdf(const std::string& path, int pages);

}  // namespace pgw52::test

// Skips the test, saying why, when the print server could not start.
#define PGW52_NEED_CUPS(server) \
  if (!(server).running()) GTEST_SKIP() << "no test print server: " << (server).why_not()
