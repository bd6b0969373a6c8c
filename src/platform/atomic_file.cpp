#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/file_links.hpp"
#include "platform/file_mode.hpp"
#include "platform/textfile.hpp"

namespace pgw52 {
namespace {

std::mutex& fault_mutex() {
  static std::mutex m;
  return m;
}

WholeFileFault& fault_hook() {
  static WholeFileFault hook;
  return hook;
}

int fault_at(WholeFileStep step, const std::string& path) {
  const std::lock_guard lock(fault_mutex());
  return fault_hook() ? fault_hook()(step, path) : 0;
}

bool no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

bool links_unavailable(int error) {
  // ENOTSUP and EOPNOTSUPP are one number on Linux, two elsewhere.
  // NOLINTNEXTLINE(misc-redundant-expression)
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
}

// An unnamed file is named through its entry in /proc, which a process
// without /proc does not have: it writes under a temporary name instead.
bool can_name_unnamed_files() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

bool is_pattern(const std::string& name) { return name.ends_with("XXXXXX"); }

std::string temporary_for(const std::string& path, const WholeFileOptions& options) {
  if (!options.temporary.empty()) return options.temporary;
  return folder_of(path) + "/." + base_of(path) + ".XXXXXX";
}

// A new file under the temporary name `name` (made unique when it is a
// pattern): its descriptor, or -1 with errno set.
int create_temporary(std::string& name) {
  if (is_pattern(name)) {
    const int fd = ::mkstemp(name.data());
    if (fd >= 0 && give_new_file_mode(fd) != 0) {
      const int saved = errno;
      ::close(fd);
      ::unlink(name.c_str());
      errno = saved;
      return -1;
    }
    return fd;
  }
  ::unlink(name.c_str());  // the leftover of a stopped writer
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Links the file `source` to the new name `name`,
// made unique when it is a pattern: 0, or the error number.
int link_to_temporary(const std::string& source, std::string& name) {
  if (!is_pattern(name)) {
    ::unlink(name.c_str());
    return ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  }
  const std::string pattern = name;
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = pattern;
    const int fd = ::mkstemp(name.data());  // reserves a free name
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(name.c_str());
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

int link_replacing(const std::string& from, const std::string& to, std::string staging, bool* renaming) {
  if (renaming) *renaming = false;
  if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != EEXIST || staging.empty()) return errno;
  // A name taken is replaced at once: a second name, renamed onto it.
  if (const int e = link_to_temporary(from, staging)) return e;
  if (::rename(staging.c_str(), to.c_str()) == 0) return 0;
  const int e = errno;
  ::unlink(staging.c_str());
  if (renaming) *renaming = true;
  return e;
}

void set_whole_file_fault(WholeFileFault fault) {
  const std::lock_guard lock(fault_mutex());
  fault_hook() = std::move(fault);
}

WholeFile::WholeFile(std::string path, WholeFileOptions options)
    : path_(std::move(path)), options_(std::move(options)) {}

WholeFile::~WholeFile() { discard(); }

int WholeFile::failed(WholeFileStep step, int error) {
  step_ = step;
  discard();
  return error != 0 ? error : EIO;
}

void WholeFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!named_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

int WholeFile::open() {
  discard();
  finished_ = named_ = false;
  if (const int e = fault_at(WholeFileStep::Create, path_)) return failed(WholeFileStep::Create, e);
  if (options_.unnamed && can_name_unnamed_files()) {
    fd_ = ::open(folder_of(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return 0;
    if (!no_unnamed_files(errno)) return failed(WholeFileStep::Create, errno);
  }
  std::string name = temporary_for(path_, options_);
  fd_ = create_temporary(name);
  if (fd_ < 0) return failed(WholeFileStep::Create, errno);
  temporary_ = name;
  return 0;
}

int WholeFile::write(std::string_view bytes) {
  if (fd_ < 0 || finished_) return failed(WholeFileStep::Write, EBADF);
  if (const int e = fault_at(WholeFileStep::Write, path_)) return failed(WholeFileStep::Write, e);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed(WholeFileStep::Write, n < 0 ? errno : EIO);
    bytes.remove_prefix(std::size_t(n));
  }
  return 0;
}

int WholeFile::finish() {
  if (finished_) return 0;
  if (fd_ < 0) return failed(WholeFileStep::Flush, EBADF);
  if (const int e = fault_at(WholeFileStep::Flush, path_)) return failed(WholeFileStep::Flush, e);
  if (options_.flush && ::fsync(fd_) != 0) return failed(WholeFileStep::Flush, errno);
  // An unnamed file stays open: it is named through its descriptor.
  if (!temporary_.empty()) {
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return failed(WholeFileStep::Flush, errno);
  }
  finished_ = true;
  return 0;
}

int WholeFile::name_unnamed() {
  return link_replacing("/proc/self/fd/" + std::to_string(fd_), path_,
                        options_.replace ? temporary_for(path_, options_) : std::string());
}

int WholeFile::name_temporary() {
  if (options_.replace) return ::rename(temporary_.c_str(), path_.c_str()) == 0 ? 0 : errno;
  // link() never replaces; where the file system has no links, a rename that refuses to.
  if (::link(temporary_.c_str(), path_.c_str()) == 0) return ::unlink(temporary_.c_str()), 0;
  if (!links_unavailable(errno)) return errno;
  return ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int WholeFile::name() {
  if (const int e = finish()) return e;
  if (const int e = fault_at(WholeFileStep::Name, path_)) return failed(WholeFileStep::Name, e);
  if (const int e = temporary_.empty() ? name_unnamed() : name_temporary()) return failed(WholeFileStep::Name, e);
  named_ = true;
  temporary_.clear();
  discard();
  if (!options_.flush) return 0;
  // The name is on disk once its folder is. A failure here leaves the file
  // whole under its name, and says so.
  int e = fault_at(WholeFileStep::FlushFolder, path_);
  if (e == 0) e = sync_folder(folder_of(path_));
  if (e != 0) step_ = WholeFileStep::FlushFolder;
  return e;
}

std::string WholeFile::release() {
  if (temporary_.empty() || finish() != 0) return {};
  named_ = true;
  return std::exchange(temporary_, std::string());
}

int write_whole_file(const std::string& path, std::string_view bytes, const WholeFileOptions& options,
                     WholeFileStep* step) {
  WholeFile file(path, options);
  int e = file.open();
  if (e == 0) e = file.write(bytes);
  if (e == 0) e = file.name();
  if (e != 0 && step) *step = file.step();
  return e;
}

}  // namespace pgw52
