// The folder where a run keeps its page files while it works: made fresh for
// the run, held by a lock for as long as the run lives, removed with
// everything in it when the run ends. A folder whose lock nobody holds was
// left by a run that was killed, and the next run removes it.
#pragma once

#include <string>

namespace pgw52 {

class PageFolder {
 public:
  // Removes the abandoned page folders below `parent`, then makes this run's
  // own. Never throws: when the folder cannot be made, path() is empty and
  // error() says why.
  explicit PageFolder(const std::string& parent);
  ~PageFolder();
  PageFolder(const PageFolder&) = delete;
  PageFolder& operator=(const PageFolder&) = delete;

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
  int lock_fd_ = -1;  // the folder itself, opened and locked while the run lives
};

// The folder that a run's pages live in while nobody says otherwise: TMPDIR, else /tmp.
std::string default_page_parent();

}  // namespace pgw52
