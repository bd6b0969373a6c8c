// A file written whole and only then given its name: a reader sees no file
// of that name, or the earlier one, or the whole new one, never half of it.
// The bytes go into a file without a name where the file system has them,
// else under a temporary name beside the target; a file that is not named
// in the end leaves nothing behind.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pgw52 {

// The calls a file written whole goes through; the fault hook names them.
enum class WholeFileStep { Create, Write, Flush, Name, FlushFolder };

struct WholeFileOptions {
  // The temporary name beside the target, used where the file system has no
  // unnamed files (or `unnamed` is false). Ending in XXXXXX it is made
  // unique; otherwise a leftover of that name is replaced. Empty: the
  // target's hidden name "." + name + ".XXXXXX".
  std::string temporary{};
  bool unnamed = true;  // a file without a name while it is written, where the file system has them
  bool replace = true;  // false: a name already taken is refused (EEXIST) and nothing is named
  bool flush = true;    // the file and then its folder on disk before name() returns; false for
                        // files that reach the disk later in one pass of their own (make_durable)
};

class WholeFile {
 public:
  explicit WholeFile(std::string path, WholeFileOptions options = {});
  ~WholeFile();  // a file not named is removed
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Each returns 0, or the error number of the call that failed (see step()).
  // After a failure the file is discarded: nothing is half-written.
  int open();
  int write(std::string_view bytes);
  // The bytes on disk (with `flush`), the file still without its name.
  int finish();
  // Gives the finished file its name (finishing it first).
  int name();
  // Removes the file not named yet.
  void discard();
  // A finished file under its temporary name, kept there and no longer
  // this object's to remove (only without `unnamed`); its name.
  std::string release();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // The temporary name, empty while the file has no name.
  const std::string& temporary() const { return temporary_; }
  WholeFileStep step() const { return step_; }

 private:
  int failed(WholeFileStep step, int error);
  int name_unnamed();
  int name_temporary();

  std::string path_;
  WholeFileOptions options_;
  std::string temporary_;
  int fd_ = -1;
  bool finished_ = false;
  bool named_ = false;
  WholeFileStep step_ = WholeFileStep::Create;
};

// Writes `bytes` whole into `path`: 0, or the error number (the file of
// that name is then as it was). `step`, when given, names the call that failed.
int write_whole_file(const std::string& path, std::string_view bytes, const WholeFileOptions& options = {},
                     WholeFileStep* step = nullptr);

// Gives the file `from` the name `to` as well; a file of that name is
// replaced at once through the second name `staging` (made unique when it
// ends in XXXXXX) renamed onto it, or refused (EEXIST) when `staging` is
// empty. 0, or the error number; `renaming`, when given, says whether the
// rename was what failed.
int link_replacing(const std::string& from, const std::string& to, std::string staging, bool* renaming = nullptr);

// The fault seam: while set, every call of a file written whole asks the
// hook first, which returns 0 to let it happen or an error number that the
// call then fails with. Empty: no faults.
using WholeFileFault = std::function<int(WholeFileStep, const std::string& path)>;
void set_whole_file_fault(WholeFileFault fault);

}  // namespace pgw52
