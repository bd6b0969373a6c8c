#include "platform/folder_probe.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace pgw52 {

bool folder_takes_files(const std::string& folder, std::string& error) {
  std::string probe = (folder.empty() ? std::string(".") : folder) + "/.pgw52-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // A page's worth of bytes: a folder on a full disk may still take an empty file.
  const std::string block(4096, '\0');
  ssize_t written = 0;
  while (written < ssize_t(block.size())) {
    const ssize_t w = ::write(fd, block.data() + written, block.size() - std::size_t(written));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    written += w;
  }
  int failure = written < ssize_t(block.size()) ? (errno ? errno : ENOSPC) : 0;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  ::unlink(probe.c_str());
  if (failure != 0) error = std::strerror(failure);
  return failure == 0;
}

}  // namespace pgw52
