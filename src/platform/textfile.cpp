#include "platform/textfile.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/fields.hpp"
#include "platform/file_mode.hpp"

namespace pgw52 {
namespace {


// Opens a new temporary file next to `target`; returns its descriptor and name.
int open_staging(const std::string& target, std::string& staging) {
  std::string pattern = folder_of(target) + "/." + base_of(target) + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return -1;
  give_new_file_mode(fd);
  staging = pattern;
  return fd;
}

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

int open_flags(Access access) {
  switch (access) {
    case Access::WriteOnly: return O_WRONLY;
    case Access::ReadWrite: return O_RDWR;
    case Access::ReadOnly: break;
  }
  return O_RDONLY;
}

}  // namespace

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
  discard_staging();
}

void TextFile::set_name(std::string_view name) {
  name = clip(name);
  name_.assign(name.substr(0, std::min<std::size_t>(name.size(), 255)));
}

bool TextFile::fail(std::string_view what) {
  error_ = std::string(what) + " " + name_ + ": " + std::strerror(errno);
  return false;
}

void TextFile::discard_staging() {
  if (!staging_.empty()) ::unlink(staging_.c_str());
  staging_.clear();
}

bool TextFile::remove() {
  if (::unlink(name_.c_str()) == 0 || errno == ENOENT) return true;
  return fail("cannot delete");
}

bool TextFile::create() {
  const int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail("cannot create");
  ::close(fd);
  return true;
}

bool TextFile::open(Access access, Share share) {
  if (fd_ >= 0) close();
  const int fd = ::open(name_.c_str(), open_flags(access) | O_CLOEXEC);
  if (fd < 0) return fail("cannot open");
  if (share != Share::DenyNone && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    fail("in use by another program:");
    ::close(fd);
    return false;
  }
  fd_ = fd;
  write_failed_ = false;
  return true;
}

bool TextFile::open_replacing() {
  if (fd_ >= 0) close();
  const int fd = open_staging(name_, staging_);
  if (fd < 0) return fail("cannot write next to");
  fd_ = fd;
  write_failed_ = false;
  return true;
}

bool TextFile::add(std::string_view line) {
  if (fd_ < 0) {
    errno = EBADF;
    return fail("not open:");
  }
  std::string record(line.substr(0, std::min(line.size(), line_width)));
  record += "\r\n";
  if (write_all(fd_, record.data(), record.size())) return true;
  write_failed_ = true;
  return fail("cannot write");
}

bool TextFile::close() {
  if (fd_ < 0) return !write_failed_;
  bool ok = !write_failed_;
  if (!staging_.empty() && ::fsync(fd_) != 0) ok = fail("cannot write");
  if (::close(fd_) != 0) ok = fail("cannot close");
  fd_ = -1;
  if (staging_.empty()) return ok;
  if (ok && ::rename(staging_.c_str(), name_.c_str()) != 0) ok = fail("cannot replace");
  if (ok) staging_.clear();
  discard_staging();
  return ok;
}

std::int64_t TextFile::bytes() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool copy_file_replacing(const std::string& from, const std::string& to, std::string& error) {
  auto failed = [&](std::string_view what, const std::string& who) {
    error = std::string(what) + " " + who + ": " + std::strerror(errno);
    return false;
  };
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed("cannot open", from);
  std::string staging;
  const int out = open_staging(to, staging);
  if (out < 0) {
    failed("cannot write next to", to);
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t r = ::read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ok = failed("cannot read", from);
      break;
    }
    if (r == 0) break;
    if (!write_all(out, buf, static_cast<std::size_t>(r))) {
      ok = failed("cannot write", to);
      break;
    }
  }
  ::close(in);
  if (ok && ::fsync(out) != 0) ok = failed("cannot write", to);
  if (::close(out) != 0 && ok) ok = failed("cannot write", to);
  if (ok && ::rename(staging.c_str(), to.c_str()) != 0) ok = failed("cannot replace", to);
  if (!ok) ::unlink(staging.c_str());
  return ok;
}

}  // namespace pgw52
