/*
 * Exercises TextFile and copy_file_replacing on real files and compares the bytes that end up on
 * disk. The fixture gives each test an empty folder; put writes the starting files and slurp reads
 * results back, both in binary mode so that CR LF pairs are seen exactly as stored. A TextFile
 * gets its name first, is opened, takes lines, and is closed before its final contents are
 * compared.
 */
#include "platform/textfile.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace pgw52 {
namespace {
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

struct TextFileTest : ::testing::Test {
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder;
    // the removal below clears what an earlier process with the same id left.
    dir = fs::temp_directory_path() / ("pgw52-textfile-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Names in the folder, to see that no temporary file stays behind.
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    // A directory iterator gives names in no set order, so they are sorted to compare with literal
    // lists.
    std::sort(n.begin(), n.end());
    return n;
  }
  fs::path dir;
};

TEST_F(TextFileTest, LinesEndInCrLfAndStopAt255Characters) {
  TextFile f;
  // The trailing blanks are not part of the name: the file is read back below without them.
  f.set_name((dir / "lista.txt").string() + "   ");
  ASSERT_TRUE(f.create());
  ASSERT_TRUE(f.open(Access::ReadWrite, Share::DenyWrite));
  EXPECT_EQ(f.bytes(), 0);
  ASSERT_TRUE(f.add("uno"));
  ASSERT_TRUE(f.add(""));
  ASSERT_TRUE(f.add(std::string(300, 'x')));
  EXPECT_EQ(f.bytes(), 5 + 2 + 257);
  ASSERT_TRUE(f.close());
  EXPECT_EQ(slurp(dir / "lista.txt"), "uno\r\n\r\n" + std::string(255, 'x') + "\r\n");
}

TEST_F(TextFileTest, ExclusiveOpenIsRefusedWhileAnotherHoldsTheFile) {
  put(dir / "pagina.wmf", "abc");
  TextFile holder, other;
  holder.set_name((dir / "pagina.wmf").string());
  other.set_name((dir / "pagina.wmf").string());
  ASSERT_TRUE(holder.open(Access::ReadWrite, Share::DenyWrite));
  // DenyAll cannot be granted while holder has the file open, but DenyNone can, even though holder
  // may write.
  EXPECT_FALSE(other.open(Access::ReadOnly, Share::DenyAll));
  EXPECT_NE(other.last_error().find("pagina.wmf"), std::string::npos);
  EXPECT_TRUE(other.open(Access::ReadOnly, Share::DenyNone));
  EXPECT_EQ(other.bytes(), 3);
  other.close();
  holder.close();
  EXPECT_TRUE(other.open(Access::ReadOnly, Share::DenyAll));
}

TEST_F(TextFileTest, MissingFileCannotBeOpenedAndDeletingItIsNoFault) {
  TextFile f;
  f.set_name((dir / "no-existe").string());
  EXPECT_FALSE(f.open(Access::ReadOnly, Share::DenyAll));
  EXPECT_FALSE(f.is_open());
  // -1 means no file is open; an open empty file gives 0.
  EXPECT_EQ(f.bytes(), -1);
  EXPECT_TRUE(f.remove());
}

TEST_F(TextFileTest, ReplacingShowsTheOldFileUntilCloseThenTheWholeNewOne) {
  put(dir / "lista.wkv", "anterior\r\n");
  TextFile f;
  f.set_name((dir / "lista.wkv").string());
  ASSERT_TRUE(f.open_replacing());
  ASSERT_TRUE(f.add("nueva 1"));
  ASSERT_TRUE(f.add("nueva 2"));
  EXPECT_EQ(slurp(dir / "lista.wkv"), "anterior\r\n");
  ASSERT_TRUE(f.close());
  EXPECT_EQ(slurp(dir / "lista.wkv"), "nueva 1\r\nnueva 2\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"lista.wkv"});
}

// Lines are written in blocks: a list of many blocks comes whole and in order,
// each line cut at 255 characters.
TEST_F(TextFileTest, ReplacingWithManyBlocksOfLinesWritesEveryLineInOrder) {
  TextFile f;
  f.set_name((dir / "lista.wkv").string());
  ASSERT_TRUE(f.open_replacing());
  std::string want;
  for (int i = 0; i < 1000; ++i) {
    const std::string line = std::to_string(i) + std::string(300, 'x');
    ASSERT_TRUE(f.add(line));
    want += line.substr(0, 255) + "\r\n";
  }
  // Checked before close, so the count must include lines still held in a block: 1000 lines of 257
  // bytes are 257000.
  EXPECT_EQ(f.bytes(), std::int64_t(want.size()));
  ASSERT_TRUE(f.close());
  EXPECT_EQ(slurp(dir / "lista.wkv"), want);
}

TEST_F(TextFileTest, ReplacingInAFolderThatIsNotThereFails) {
  TextFile f;
  f.set_name((dir / "falta" / "lista.wkv").string());
  EXPECT_FALSE(f.open_replacing());
  EXPECT_FALSE(f.add("linea"));
  EXPECT_NE(f.last_error().find("falta/lista.wkv"), std::string::npos);
}

TEST_F(TextFileTest, CopyReplacesTheTargetWhole) {
  put(dir / "origen", std::string(200000, 'a') + "fin");
  put(dir / "copia", "vieja");
  std::string error;
  ASSERT_TRUE(copy_file_replacing((dir / "origen").string(), (dir / "copia").string(), error)) << error;
  EXPECT_EQ(slurp(dir / "copia"), slurp(dir / "origen"));
  EXPECT_EQ(names(), (std::vector<std::string>{"copia", "origen"}));
}

TEST_F(TextFileTest, FailedCopyLeavesTheTargetAsItWas) {
  put(dir / "copia", "vieja");
  std::string error;
  EXPECT_FALSE(copy_file_replacing((dir / "no-existe").string(), (dir / "copia").string(), error));
  EXPECT_NE(error.find("no-existe"), std::string::npos);
  // A folder as target makes the copy fail although its source can be read; the names below show
  // that nothing half done stays.
  fs::create_directory(dir / "carpeta");
  put(dir / "origen", "nueva");
  EXPECT_FALSE(copy_file_replacing((dir / "origen").string(), (dir / "carpeta").string(), error));
  EXPECT_EQ(slurp(dir / "copia"), "vieja");
  EXPECT_EQ(names(), (std::vector<std::string>{"carpeta", "copia", "origen"}));
}

}  // namespace
}  // namespace pgw52
