/*
 * Checks that writing a file whole either puts the complete new content under the target name or
 * reports an error without spoiling what was there. The main test makes one step after another
 * fail through the hook that FailNth installs, and lists the folder after each attempt to catch
 * stray temporaries. The others cover refusal to overwrite, file mode, a released temporary and a
 * missing folder. The hook is shared state, so only one FailNth may be alive at a time.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/file_mode.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace pgw52;
using pgw52::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Hidden names are listed too, so a leftover such as .resumen.part shows up. The iterator's order
// is unspecified, which does no harm while the expected lists hold at most one name.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// Fails the Nth call of a file written whole, counting from 1.
struct FailNth {
  // The hook captures this object, which must therefore stay in place while installed. Only call n
  // returns EIO; calls after it pass, so the cleanup that follows a failure is not disturbed, but
  // they are still counted.
  explicit FailNth(int n) {
    set_whole_file_fault([this, n](WholeFileStep step, const std::string&) {
      if (++calls != n) return 0;
      failed = step;
      return EIO;
    });
  }
  // Clears the hook, which would otherwise keep pointing at a destroyed object.
  ~FailNth() { set_whole_file_fault({}); }
  FailNth(const FailNth&) = delete;
  FailNth& operator=(const FailNth&) = delete;
  int calls = 0;
  // Tells the failing step only once the fault has struck; until then it is just the initial
  // value.
  WholeFileStep failed = WholeFileStep::Create;
};

struct Case {
  const char* what;
  WholeFileOptions options;
  bool earlier_file;  // a file of the name is there before
};

// Raises n until a write succeeds. If a write makes 5 hooked calls, n = 1 to 5 each fail one of
// them and n = 6 succeeds with 5 calls counted, so no step has to be listed here.
TEST(AtomicFile, EveryFailingCallLeavesTheEarlierFileOrNoneAndNoTemporary) {
  const std::vector<Case> cases = {
      {"sin nombre, reemplaza", {}, true},
      {"sin nombre, nombre libre", {}, false},
      {"nombre temporal, reemplaza", {.temporary = "", .unnamed = false}, true},
      {"nombre temporal fijo", {.temporary = "@/.resumen.part", .unnamed = false}, true},
      {"nombre nuevo, sin nombre", {.replace = false}, false},
      {"nombre nuevo, nombre temporal", {.unnamed = false, .replace = false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string target = dir.file("salida.txt");
    WholeFileOptions options = c.options;
    // The folder's path exists only now, so the leading @ is replaced by it: "@/.resumen.part"
    // becomes that name inside the scratch folder.
    if (options.temporary.starts_with("@")) options.temporary = dir.path().string() + options.temporary.substr(1);
    if (c.earlier_file) test::write_file(target, "anterior");
    for (int n = 1;; ++n) {
      // Stops the otherwise endless loop if the write keeps failing.
      ASSERT_LT(n, 20) << "the write never succeeds";
      FailNth fault(n);
      const int e = write_whole_file(target, "contenido nuevo, entero", options);
      const std::vector<std::string> left = names_in(dir.path());
      if (e == 0) {
        // A count of n would mean that the fault struck and the write still reported success.
        EXPECT_EQ(fault.calls, n - 1) << "succeeded with a fault pending";
        EXPECT_EQ(test::read_file(target), "contenido nuevo, entero");
        EXPECT_EQ(left, std::vector<std::string>{"salida.txt"});
        break;
      }
      EXPECT_EQ(e, EIO);
      if (fault.failed == WholeFileStep::FlushFolder) {
        // Named already: the new file is there whole, and the failure is told.
        EXPECT_EQ(test::read_file(target), "contenido nuevo, entero");
        // Puts the folder back to its starting state, so that the next n meets the same
        // conditions.
        if (c.earlier_file)
          test::write_file(target, "anterior");
        else
          fs::remove(target);
        continue;
      }
      if (c.earlier_file) {
        EXPECT_EQ(test::read_file(target), "anterior") << "failed at call " << n;
        EXPECT_EQ(left, std::vector<std::string>{"salida.txt"}) << "failed at call " << n;
      } else {
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(left.empty()) << "failed at call " << n << ": " << left.front();
      }
    }
  }
}

// With replace off, an existing target gives EEXIST, keeps its content and leaves no temporary
// beside it, whichever way the new file is prepared.
TEST(AtomicFile, ANewNameIsNeverGivenOverAnExistingFile) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "sin nombre" : "nombre temporal");
    TempDir dir;
    const std::string target = dir.file("pago.txt");
    test::write_file(target, "exportación anterior");
    EXPECT_EQ(write_whole_file(target, "otra", {.unnamed = unnamed, .replace = false}), EEXIST);
    EXPECT_EQ(test::read_file(target), "exportación anterior");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"pago.txt"});
  }
}

TEST(AtomicFile, AFileGetsTheModeTheUmaskAsksFor) {
  for (const bool unnamed : {true, false}) {
    TempDir dir;
    const std::string target = dir.file("pagina.wmf");
    ASSERT_EQ(write_whole_file(target, "x", {.unnamed = unnamed}), 0);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, new_file_mode()) << (unnamed ? "sin nombre" : "nombre temporal");
  }
}

// After release the file is the caller's: it keeps its complete content under the temporary name,
// and the target name is never created.
TEST(AtomicFile, AReleasedTemporaryStaysWholeUnderItsOwnName) {
  TempDir dir;
  WholeFile file(dir.file("mensaje.eml"), {.temporary = dir.file(".tmp-XXXXXX"), .unnamed = false});
  ASSERT_EQ(file.open(), 0);
  ASSERT_EQ(file.write("Subject: aviso\r\n"), 0);
  const std::string kept = file.release();
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(fs::path(kept).filename().string().starts_with(".tmp-")) << kept;
  EXPECT_EQ(test::read_file(kept), "Subject: aviso\r\n");
  EXPECT_FALSE(fs::exists(dir.file("mensaje.eml")));
}

TEST(AtomicFile, AMissingFolderFailsAtCreation) {
  TempDir dir;
  // Starts at a step other than the expected one, so the check below proves that the call set it.
  WholeFileStep step = WholeFileStep::Name;
  EXPECT_EQ(write_whole_file(dir.file("no/existe.txt"), "x", {}, &step), ENOENT);
  EXPECT_EQ(step, WholeFileStep::Create);
}

}  // namespace
