// The run's text file: one line of at most 255 characters per record, lines
// ended by carriage return and line feed, reached through a file-name
// variable that holds up to 255 characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/atomic_file.hpp"

namespace pgw52 {

// Access modes of an open: the access wanted combined with what other
// programs may still do with the file while it is open.
enum class Access : int {
  ReadOnly = 0x00,
  WriteOnly = 0x01,
  ReadWrite = 0x02,
};
enum class Share : int {
  DenyAll = 0x10,    // nobody else may open it (an exclusive lock)
  DenyWrite = 0x20,  // others may only read
  DenyNone = 0x40,   // no restriction
};

class TextFile {
 public:
  static constexpr std::size_t line_width = 255;

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  // The file-name variable; clipped of trailing blanks and held to 255 characters.
  void set_name(std::string_view name);
  const std::string& name() const { return name_; }

  // Deletes the named file; true when it is gone afterwards (also when it never existed).
  bool remove();
  // Creates the named file empty, replacing what it held; leaves it closed.
  bool create();
  // Opens the named file. DenyAll and DenyWrite take an exclusive lock that
  // other opens through this class respect; an open that cannot have it fails.
  bool open(Access access, Share share);
  // Opens a fresh file without a name (or under a temporary one) in the
  // folder of the named file; the lines added go there and close() gives it
  // the name in one step, so that a reader sees the old file or the whole new
  // one, never half of it. Its lines are gathered and written in blocks.
  bool open_replacing();
  // Adds one line (longer text is cut at 255 characters) followed by CR LF.
  bool add(std::string_view line);
  // Closes the file. For open_replacing(), completes the replacement and
  // returns false when any line or the naming failed (the old file then stays).
  bool close();
  // Size of the open file in bytes; -1 when it is not open.
  std::int64_t bytes() const;

  bool is_open() const { return fd_ >= 0; }
  // Why the last failed operation failed, in the system's words.
  const std::string& last_error() const { return error_; }

 private:
  bool fail(const char* what);  // a message of the catalogue naming the file ({})
  bool write_pending();         // the lines gathered for a replacing file

  std::string name_;
  std::unique_ptr<WholeFile> replacing_;  // the new file while open_replacing() is in effect
  std::string error_;
  std::string pending_;  // lines of a replacing file not written yet
  int fd_ = -1;
  bool write_failed_ = false;
};

// Copies a file to a new name through a temporary file in the target's folder
// renamed into place; any file of the new name is replaced. On failure the
// target is left as it was and `error` says why.
// The folder of a file name ("." when it names none) and its last component.
std::string folder_of(const std::string& path);
std::string base_of(const std::string& path);

bool copy_file_replacing(const std::string& from, const std::string& to, std::string& error);

}  // namespace pgw52
