#include "platform/file_links.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/messages.hpp"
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

}  // namespace

bool link_file_replacing(const std::string& from, const std::string& to, std::string& error) {
  // A name not taken yet is given at once; one taken is replaced through a rename.
  bool renaming = false;
  const int e = link_replacing(from, to, staging_name(to), &renaming);
  if (e == 0) return true;
  if (links_unavailable(e)) return copy_file_replacing(from, to, error);
  error = renaming ? trf("no se puede reemplazar {}: {}", to, std::strerror(e))
                   : trf("no se puede dar a {} el nombre {}: {}", from, to, std::strerror(e));
  return false;
}

int sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  const int saved = errno;
  if (fd >= 0) ::close(fd);
  return ok ? 0 : saved;
}

std::size_t make_durable(const std::vector<std::string>& files, std::string& error) {
  // The files there, in order, and one folder on each file system they lie on.
  std::size_t present = 0;
  std::vector<std::pair<dev_t, std::string>> systems;
  for (const std::string& f : files) {
    struct stat st {};
    if (::stat(f.c_str(), &st) != 0) {
      error = trf("no se puede llevar {} al disco: {}", f, std::strerror(errno));
      break;
    }
    bool known = false;
    for (const auto& s : systems) known = known || s.first == st.st_dev;
    if (!known) systems.emplace_back(st.st_dev, folder_of(f));
    ++present;
  }
  // One pass of the disk for all of them, their bytes and their names; a
  // write error on that file system not yet told to anyone comes back here.
  for (const auto& system : systems) {
    const std::string& folder = system.second;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::syncfs(fd) == 0;
    const int saved = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) {
      error = trf("no se puede llevar la carpeta {} al disco: {}", folder, std::strerror(saved));
      return 0;
    }
  }
  return present;
}

FolderClaim::FolderClaim(const std::string& folder) : folder_(folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  sole_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  if (!sole_) ::flock(fd_, LOCK_SH);  // waits only while a sole user clears the folder
}

FolderClaim::~FolderClaim() {
  if (fd_ >= 0) ::close(fd_);
}

void FolderClaim::remove_leftovers(const std::function<bool(const std::string& name)>& leftover) {
  if (sole_) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code removed;
      if (leftover(it->path().filename().string()) && it->is_regular_file(removed))
        std::filesystem::remove(it->path(), removed);
    }
  }
  share();
}

void FolderClaim::share() {
  if (fd_ >= 0 && sole_) ::flock(fd_, LOCK_SH);
  sole_ = false;
}

}  // namespace pgw52
