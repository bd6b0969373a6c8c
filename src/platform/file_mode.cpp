#include "platform/file_mode.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace pgw52 {
namespace {

// The umask from the process's status, which reads it without changing it:
// setting and restoring it would let another thread make a file meanwhile.
mode_t read_umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return mode_t(std::stoul(line.substr(6), nullptr, 8) & 0777);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace

mode_t new_file_mode() {
  static const mode_t mode = 0666 & ~read_umask();
  return mode;
}

int give_new_file_mode(int fd) { return ::fchmod(fd, new_file_mode()) == 0 ? 0 : errno; }

}  // namespace pgw52
