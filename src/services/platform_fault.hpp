// Faults of the platform beneath the database: the connection lost, the disk
// full, the files failing to be read or written, the database read-only.
// They are told apart from a refused statement or busy files where the error
// is raised, once: a business failure ends one order, a fault of the platform
// ends the run.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pgw52 {

enum class FaultKind { ConnectionLost, DiskFull, InputOutput, ReadOnly, FileReplaced, ErrorLog };

// A database that cannot be opened for the platform's sake (a file that
// cannot be written, failing reads): the command stops as for a fault of the
// platform, not for a mistake of its user. The text is the user's language.
class DatabaseFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The cause as the run error log and the operator read it: what failed, then
// the database's own words in brackets.
std::string fault_cause(FaultKind kind, std::string_view detail);

// The first fault met; it stays, since nothing after it can be trusted to
// reach the database.
class FaultLatch {
 public:
  void note(FaultKind kind, std::string_view detail) {
    if (!cause_) cause_ = fault_cause(kind, detail);
  }
  const std::optional<std::string>& cause() const { return cause_; }

 private:
  std::optional<std::string> cause_;
};

}  // namespace pgw52
