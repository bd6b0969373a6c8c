#include "platform/file_links.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <unistd.h>

#include "platform/textfile.hpp"

namespace pgw52 {
namespace {

// The link is made under a name of this process first, so that the target
// is replaced by a rename and never seen missing.
std::string staging_name(const std::string& to) {
  const std::string base = base_of(to);
  static const std::string pid = std::to_string(::getpid());
  return folder_of(to) + "/." + base + "." + pid + ".link";
}

bool links_unavailable(int error) {
  // ENOTSUP and EOPNOTSUPP are one number on Linux, two elsewhere.
  // NOLINTNEXTLINE(misc-redundant-expression)
  return error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP;
}

// The disk starts writing the file now, so that make_durable finds it written.
void start_writing(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

}  // namespace

bool link_file_replacing(const std::string& from, const std::string& to, std::string& error) {
  // A name not taken yet is given at once; one taken is replaced through a rename.
  if (::link(from.c_str(), to.c_str()) == 0) {
    start_writing(to);
    return true;
  }
  if (errno != EEXIST) {
    if (links_unavailable(errno)) return copy_file_replacing(from, to, error);
    error = "cannot link " + from + " to " + to + ": " + std::strerror(errno);
    return false;
  }
  const std::string staging = staging_name(to);
  bool linked = ::link(from.c_str(), staging.c_str()) == 0;
  if (!linked && errno == EEXIST) {  // a leftover of an earlier, stopped run
    ::unlink(staging.c_str());
    linked = ::link(from.c_str(), staging.c_str()) == 0;
  }
  if (!linked) {
    error = "cannot link " + from + " to " + to + ": " + std::strerror(errno);
    return false;
  }
  if (::rename(staging.c_str(), to.c_str()) != 0) {
    error = "cannot replace " + to + ": " + std::strerror(errno);
    ::unlink(staging.c_str());
    return false;
  }
  start_writing(to);
  return true;
}

namespace {

// A file's new name is on disk once its folder is.
bool folders_durable(const std::vector<std::string>& files, std::size_t count, std::string& error) {
  std::set<std::string> folders;
  for (std::size_t i = 0; i < count; ++i) folders.insert(folder_of(files[i]));
  for (const std::string& folder : folders) {
    if (const int e = sync_folder(folder); e != 0) {
      error = "cannot write the folder " + folder + " to disk: " + std::strerror(e);
      return false;
    }
  }
  return true;
}

}  // namespace

int sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  const int saved = errno;
  if (fd >= 0) ::close(fd);
  return ok ? 0 : saved;
}

std::size_t make_durable(const std::vector<std::string>& files, std::string& error) {
  std::size_t done = 0;
  for (const std::string& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    const int saved = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) {
      error = "cannot write " + f + " to disk: " + std::strerror(saved);
      break;
    }
    ++done;
  }
  std::string folder_error;
  if (!folders_durable(files, done, folder_error)) {
    error = folder_error;
    return 0;
  }
  return done;
}

}  // namespace pgw52
