/*
 * Pages are written in step with the orders and completed at the end, with their contents cut from
 * one filler buffer built in the constructor. The caller reports finished orders through
 * after_order, then calls finish once, which writes what is left, syncs the file system and puts
 * the list in place. names_ holds the pages written so far, so its size also tells which page is
 * next.
 */
#include "floor_pages.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace pgw52::bench {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

void write_all(int fd, const char* p, std::size_t n, const std::string& name) {
  // A write may take only part of the data: if 4096 of 10000 bytes go out, the loop continues with
  // the other 5904. An interrupted call is simply repeated.
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) fail("cannot write " + name);
    p += w;
    n -= std::size_t(w);
  }
}

}  // namespace

FloorPages::FloorPages(std::string base, const std::string& sizes_file, std::size_t orders)
    : base_(std::move(base)), orders_(orders) {
  const auto slash = base_.rfind('/');
  folder_ = slash == std::string::npos ? "." : base_.substr(0, slash);
  std::ifstream in(sizes_file);
  if (!in) throw std::runtime_error("cannot read " + sizes_file);
  std::size_t largest = 0;
  for (std::size_t size; in >> size;) {
    sizes_.push_back(size);
    largest = std::max(largest, size);
  }
  if (sizes_.empty()) throw std::runtime_error(sizes_file + " names no page");
  bytes_.resize(largest);
  for (std::size_t i = 0; i < largest; ++i) bytes_[i] = char('A' + i % 23);
}

void FloorPages::write_page(std::size_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "%03zu.wmf", number);
  const std::string path = base_ + name;
  // The page has no name until linkat gives it one through /proc, so a half-written page is not
  // seen in the folder. linkat does not replace an existing file and fails if the name is taken.
  const int fd = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) fail("cannot create a page in " + folder_);
  write_all(fd, bytes_.data(), sizes_[number - 1], path);
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) fail("cannot name " + path);
  if (::close(fd) != 0) fail("cannot write " + path);
  names_.push_back(path);
}

void FloorPages::after_order(std::size_t done) {
  // Division rounds down: 7 pages over 3 orders are due as 2, 4 and 7.
  const std::size_t due = orders_ == 0 ? sizes_.size() : done * sizes_.size() / orders_;
  while (names_.size() < due) write_page(names_.size() + 1);
}

void FloorPages::finish() {
  while (names_.size() < sizes_.size()) write_page(names_.size() + 1);
  const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::syncfs(dir) != 0) fail("cannot write " + folder_ + " to disk");
  ::close(dir);
  // The list, as the run writes it: under a second name, on disk, renamed.
  const std::string list = base_ + ".wkv", staging = list + ".new";
  std::string text = "#REPORT,AT(271,479,7927,10063),PAPER(PAPER:USER,8500,11000)#DETAIL,AT()\r\n";
  for (const std::string& n : names_) text += n + "\r\n";
  const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail("cannot write " + staging);
  write_all(fd, text.data(), text.size(), staging);
  // The contents are synced before the rename, so the final name does not come to stand for an
  // unfinished list.
  if (::fsync(fd) != 0 || ::close(fd) != 0) fail("cannot write " + staging);
  if (::rename(staging.c_str(), list.c_str()) != 0) fail("cannot replace " + list);
}

}  // namespace pgw52::bench
