// Second names for finished files, without copying their bytes, and one
// pass that puts many such files on disk: how page files reach their
// destination.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pgw52 {

// Gives the file `from` the name `to` as well, replacing any file of that
// name at once (a hard link renamed into place). Where the two names lie on
// different file systems, or the file system has no links, the file is
// copied instead (copy_file_replacing, on disk when it returns). The two
// names then share one file: meant for files that are never written again,
// such as finished pages. On failure the target is left as it was and
// `error` says why.
bool link_file_replacing(const std::string& from, const std::string& to, std::string& error);

// Waits until the files are on disk, with their names: one pass of each file
// system they lie on (syncfs), which also reports a write error of any of
// them. Returns how many of them are (all of them, or those before the first
// that is not there, which `error` names; none when their file system cannot
// be written).
std::size_t make_durable(const std::vector<std::string>& files, std::string& error);

// Waits until the names in a folder are on disk: 0, or the error number.
int sync_folder(const std::string& folder);

// A run's or a command's use of a folder (the outbox, the output folder),
// for as long as it lives: a lock on the folder itself that its users share.
// A user that comes while nobody holds it is alone (sole()) and may remove
// what killed users left there, then shares it. The folder is made when it
// is not there.
class FolderClaim {
 public:
  explicit FolderClaim(const std::string& folder);
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;

  bool sole() const { return sole_; }
  void share();
  // Alone in the folder, removes its files whose names `leftover` picks (the
  // unfinished files of killed users); then shares the folder.
  void remove_leftovers(const std::function<bool(const std::string& name)>& leftover);

 private:
  std::string folder_;
  int fd_ = -1;
  bool sole_ = false;
};

}  // namespace pgw52
