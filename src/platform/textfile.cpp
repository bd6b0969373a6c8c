/*
 * Carries CR LF text lines to a file either directly, with one write per line, or through a
 * replacement that takes the target's name only once everything is written. Both routes share one
 * descriptor, and a sticky failure flag records any failed line until the next successful open. In
 * the replacing route lines collect in memory, and closing writes the remainder before naming the
 * result, so a caller must check what close returns. Whole-file copying follows the same
 * write-then-name order.
 */
#include "platform/textfile.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/fields.hpp"
#include "platform/atomic_file.hpp"
#include "platform/messages.hpp"

namespace pgw52 {
namespace {


// A write may take only part of the bytes: if 4096 of 65792 are taken, the loop goes on with the
// remaining 61696. A signal's interruption is retried.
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

// The root needs its own case, since cutting "/b.txt" at its slash would give an empty string;
// "a/b.txt" gives "a".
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
  // A replacing file's descriptor belongs to its WholeFile, so closing it here too would close it
  // twice.
  if (fd_ >= 0 && !replacing_) ::close(fd_);
}

void TextFile::set_name(std::string_view name) {
  name = clip(name);
  name_.assign(name.substr(0, std::min<std::size_t>(name.size(), 255)));
}

bool TextFile::fail(const char* what) {
  // Building the message may change errno, so it is saved first.
  const int saved = errno;
  error_ = trf(what, name_) + ": " + std::strerror(saved);
  return false;
}

bool TextFile::remove() {
  if (::unlink(name_.c_str()) == 0 || errno == ENOENT) return true;
  return fail(N_("no se puede borrar {}"));
}

bool TextFile::create() {
  const int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(N_("no se puede crear {}"));
  ::close(fd);
  return true;
}

bool TextFile::open(Access access, Share share) {
  if (fd_ >= 0) close();
  const int fd = ::open(name_.c_str(), open_flags(access) | O_CLOEXEC);
  if (fd < 0) return fail(N_("no se puede abrir {}"));
  // LOCK_NB makes a held lock fail at once instead of waiting. The lock is advisory: a DenyNone
  // open never asks for it and so gets through.
  if (share != Share::DenyNone && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The message is made before the close, which could overwrite errno.
    fail(N_("{} está en uso por otro programa"));
    ::close(fd);
    return false;
  }
  fd_ = fd;
  write_failed_ = false;
  return true;
}

bool TextFile::open_replacing() {
  if (fd_ >= 0) close();
  replacing_ = std::make_unique<WholeFile>(name_);
  if (const int e = replacing_->open(); e != 0) {
    replacing_.reset();
    // fail() reads errno, so the returned code is put there after the reset, which might change
    // it.
    errno = e;
    return fail(N_("no se puede escribir junto a {}"));
  }
  fd_ = replacing_->fd();
  write_failed_ = false;
  pending_.clear();
  return true;
}

bool TextFile::write_pending() {
  const bool written = pending_.empty() || write_all(fd_, pending_.data(), pending_.size());
  // The lines are dropped even after a failure; none is retried, and the flag then stops close()
  // from naming the file.
  pending_.clear();
  if (written) return true;
  write_failed_ = true;
  return fail(N_("no se puede escribir {}"));
}

bool TextFile::add(std::string_view line) {
  if (fd_ < 0) {
    errno = EBADF;
    return fail(N_("{} no está abierto"));
  }
  const std::string_view kept = line.substr(0, std::min(line.size(), line_width));
  if (replacing_) {
    // A file named only when complete is written in blocks, not a call a line.
    constexpr std::size_t kBlock = 1 << 16;
    pending_.append(kept).append("\r\n");
    // Below 65536 bytes this succeeds without touching the disk, so a write error may surface only
    // at a later line or at close. Full lines take 257 bytes: 255 of them make 65535, and the
    // 256th triggers the write.
    return pending_.size() < kBlock || write_pending();
  }
  std::string record(kept);
  record += "\r\n";
  if (write_all(fd_, record.data(), record.size())) return true;
  write_failed_ = true;
  return fail(N_("no se puede escribir {}"));
}

bool TextFile::close() {
  if (fd_ < 0) return !write_failed_;
  // The result can be ignored here because a failure stays in write_failed_, tested before naming.
  if (replacing_) write_pending();
  const int fd = std::exchange(fd_, -1);
  if (!replacing_) return ::close(fd) == 0 ? !write_failed_ : fail(N_("no se puede cerrar {}"));
  const std::unique_ptr<WholeFile> file = std::move(replacing_);
  if (write_failed_) return false;  // the old file stays; the new one is discarded with `file`
  const int e = file->name();
  if (e == 0) return true;
  errno = e;
  return fail(file->step() == WholeFileStep::Name ? N_("no se puede reemplazar {}") : N_("no se puede escribir {}"));
}

std::int64_t TextFile::bytes() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  // Gathered lines count as well, so the size covers every line added, written or not.
  return st.st_size + std::int64_t(pending_.size());
}

bool copy_file_replacing(const std::string& from, const std::string& to, std::string& error) {
  auto failed = [&](const char* what, const std::string& who, int cause) {
    error = trf(what, who) + ": " + std::strerror(cause);
    return false;
  };
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed(N_("no se puede abrir {}"), from, errno);
  WholeFile out(to);
  if (const int e = out.open(); e != 0) {
    ::close(in);
    return failed(N_("no se puede escribir junto a {}"), to, e);
  }
  bool ok = true;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t r = ::read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ok = failed(N_("no se puede leer {}"), from, errno);
      break;
    }
    if (r == 0) break;
    if (const int e = out.write(std::string_view(buf, std::size_t(r))); e != 0) {
      ok = failed(N_("no se puede escribir {}"), to, e);
      break;
    }
  }
  ::close(in);
  // Returning before name() leaves the target untouched after a failed read or write.
  if (!ok) return false;
  const int e = out.name();
  if (e == 0) return true;
  return failed(out.step() == WholeFileStep::Name ? N_("no se puede reemplazar {}") : N_("no se puede escribir {}"), to,
                e);
}

}  // namespace pgw52
