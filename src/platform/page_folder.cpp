#include "platform/page_folder.hpp"

#include "platform/messages.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

// Live folders carry this prefix. A folder is made under another name and
// renamed to it only once it is locked, so that no run ever sees a live
// folder without its lock.
constexpr std::string_view kPrefix = "pgw52-pages-";
constexpr std::string_view kUnlocked = ".pgw52-pages-new-";

int open_folder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// A folder being made is locked and given its live name at once; one that
// still has its first name, unlocked and empty, a minute after it was made
// belongs to a run killed in between. Only an empty folder is removed.
void remove_unfinished(int parent_fd, const char* name) {
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_mtime + 60 < std::time(nullptr))
    ::unlinkat(parent_fd, name, AT_REMOVEDIR);
  ::close(fd);
}

// Removes the page folders below `parent` whose lock nobody holds. The
// entries are read as the folder lists them, and only those of the prefix are
// looked at further: a temporary folder may hold thousands of other files.
void remove_abandoned(const std::string& parent) {
  DIR* folder = ::opendir(parent.c_str());
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    if (name.starts_with(kUnlocked)) {
      remove_unfinished(::dirfd(folder), entry->d_name);
      continue;
    }
    if (!name.starts_with(kPrefix)) continue;
    // A link of that name is no folder of a run: it is not followed.
    const int fd = ::openat(::dirfd(folder), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // The lock of a living run is taken: that folder stays.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ec;
      fs::remove_all(fs::path(parent) / entry->d_name, ec);
    }
    ::close(fd);
  }
  ::closedir(folder);
}

}  // namespace

PageFolder::PageFolder(const std::string& parent) {
  remove_abandoned(parent);
  std::string made = (fs::path(parent) / (std::string(kUnlocked) + "XXXXXX")).string();
  if (!::mkdtemp(made.data())) {
    error_ = trf("no se puede crear la carpeta de las páginas en {}: {}", parent, std::strerror(errno));
    return;
  }
  const int fd = open_folder(made);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error_ = trf("no se puede reservar la carpeta de las páginas {}: {}", made, std::strerror(errno));
    if (fd >= 0) ::close(fd);
    ::rmdir(made.c_str());
    return;
  }
  const std::string live = (fs::path(parent) / (std::string(kPrefix) + made.substr(made.size() - 6))).string();
  if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, live.c_str(), RENAME_NOREPLACE) != 0) {
    error_ = trf("no se puede preparar la carpeta de las páginas {}: {}", live, std::strerror(errno));
    ::close(fd);
    ::rmdir(made.c_str());
    return;
  }
  lock_fd_ = fd;
  path_ = live;
}

PageFolder::~PageFolder() {
  if (!path_.empty()) {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::string default_page_parent() {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  return ec ? std::string("/tmp") : tmp.string();
}

}  // namespace pgw52
