// A folder where no new file can be made, whoever runs the test: a read-only
// file system mounted on it when the test runs as root (who may write
// anywhere else), a folder without write permission otherwise.
#pragma once

#include <filesystem>
#include <string>

namespace pgw52::test {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::filesystem::path path);  // made if missing
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool ready() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string why_not_;
  bool mounted_ = false;
};

// An existing file that no one can write, whoever runs the test: the file
// bound onto itself read-only when the test runs as root, without its write
// permission otherwise. It is writable again afterwards. Given a folder, no
// file can be made in it (as root, neither can its files be written).
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(std::filesystem::path path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool ready() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }

 private:
  std::filesystem::path path_;
  std::string why_not_;
  bool mounted_ = false;
};

}  // namespace pgw52::test

// Skips the test, saying why, when no such folder can be made here.
#define PGW52_NEED_READ_ONLY(folder) \
  if (!(folder).ready()) GTEST_SKIP() << "no read-only folder: " << (folder).why_not()
