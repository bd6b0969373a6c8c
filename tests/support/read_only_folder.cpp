/*
 * Makes a path unwritable for the lifetime of an object and undoes it in the destructor. Root is
 * not held back by permission bits, so the code chooses by effective user: a read-only mount for
 * root, cleared write bits for others. Failures are kept as text instead of thrown, so the caller
 * must check ready() first.
 */
#include "support/read_only_folder.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace pgw52::test {

ReadOnlyFolder::ReadOnlyFolder(fs::path path) : path_(std::move(path)) {
  std::error_code ec;
  fs::create_directories(path_, ec);
  if (ec) {
    why_not_ = "cannot create " + path_.string() + ": " + ec.message();
    return;
  }
  if (::geteuid() != 0) {
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_exec, ec);
    if (ec) why_not_ = "cannot take the write permission of " + path_.string() + ": " + ec.message();
    return;
  }
  // The empty tmpfs hides whatever the folder already held until it is unmounted.
  if (::mount("pgw52-read-only", path_.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=16k") != 0) {
    why_not_ = "cannot mount a read-only file system on " + path_.string() + ": " + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

ReadOnlyFolder::~ReadOnlyFolder() {
  std::error_code ec;
  // MNT_DETACH takes the mount out of the tree even while something still has it open.
  if (mounted_)
    ::umount2(path_.c_str(), MNT_DETACH);
  else
    fs::permissions(path_, fs::perms::owner_all, ec);
}

ReadOnlyFile::ReadOnlyFile(fs::path path) : path_(std::move(path)) {
  std::error_code ec;
  if (::geteuid() != 0) {
    fs::permissions(path_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
    if (ec) why_not_ = "cannot take the write permission of " + path_.string() + ": " + ec.message();
    return;
  }
  // Linux ignores MS_RDONLY on the call that creates a bind mount, so it takes two steps: bind
  // first, then remount read-only.
  if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    why_not_ = "cannot bind " + path_.string() + " onto itself: " + std::strerror(errno);
    return;
  }
  // Set before the remount, so that the destructor removes the binding even if the second step
  // fails.
  mounted_ = true;
  if (::mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    why_not_ = "cannot make the binding of " + path_.string() + " read-only: " + std::strerror(errno);
}

ReadOnlyFile::~ReadOnlyFile() {
  std::error_code ec;
  if (mounted_)
    ::umount2(path_.c_str(), MNT_DETACH);
  else
    fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add, ec);
}

}  // namespace pgw52::test
