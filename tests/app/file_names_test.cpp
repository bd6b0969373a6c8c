// The output of a run lands under the names the user gave, accents
// included, for every destination; only the page list speaks Windows-1252.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/sample_company.hpp"
#include "data/cp1252.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

struct NamedRun {
  const char* destination;
  std::vector<std::string> args;   // besides --destination, --tmpfile and the orders
  std::vector<std::string> files;  // what the run leaves, after the base name
};

// Every name below the folder, as the file system holds it, is the UTF-8
// name of some text that Windows-1252 holds: no name was written in the copy's encoding.
void expect_utf8_names(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    bool lossless = true;
    const std::string copy = to_cp1252(name, &lossless);
    EXPECT_TRUE(lossless && to_utf8(copy) == name) << "a name not in UTF-8: " << name;
    EXPECT_FALSE(name.ends_with(".part")) << name;
  }
}

TEST(Pgw52FileNames, EveryDestinationWritesUnderTheUsersAccentedNames) {
  const std::vector<NamedRun> runs = {
      {"Disco", {"--genprint", "PDF en disco", "--print", "yes"}, {""}},
      {"Archivo", {}, {".kvt"}},
      {"MetaFile", {}, {"001.wmf", ".wkv"}},
      {"Email",
       {"--mode", "post"},
       {"001.wmf", ".wkv", "_aviso001.pdf", "_aviso001.wmf", "_aviso002.pdf", "_aviso002.wmf", "/outbox"}},
  };
  for (const std::string where : {"pagos/diciembre_a\xC3\xB1o", "tesorer\xC3\xAD"
                                                                "a a\xC3\xB1o/chk"}) {
    for (const NamedRun& r : runs) {
      SCOPED_TRACE(where + " " + r.destination);
      SampleCompany company;
      const fs::path base = company.folder() / where;
      fs::create_directories(base.parent_path());
      std::vector<std::string> args = r.args;
      args.insert(args.end(), {"--destination", r.destination, "--tmpfile", base.string(), "N:OP-0001", "N:OP-0002"});
      const Outcome o = company.run(args);
      ASSERT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.notes(), "");
      std::vector<std::string> expected;
      for (const std::string& f : r.files) expected.push_back(f[0] == '/' ? f.substr(1) : base.filename().string() + f);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(test::names_in(base.parent_path()), expected);
      expect_utf8_names(company.folder());
      if (fs::exists(base.string() + ".wkv")) {
        EXPECT_EQ(lines_of(file_text(base.string() + ".wkv"))[1], to_cp1252(base.string() + "001.wmf") + "\r");
      }
      if (std::string(r.destination) == "Email") {
        // The notices, with their pages attached, wait in the outbox beside the base name.
        const fs::path outbox = base.parent_path() / "outbox";
        ASSERT_TRUE(fs::exists(outbox / "00000001.eml")) << o.err;
        EXPECT_TRUE(fs::exists(outbox / "00000002.eml"));
        EXPECT_FALSE(fs::exists(outbox / "failed"));
      }
    }
  }
}

// Whatever the program makes (pages, page list, notices in the outbox, print
// files, the summary) gets the mode the umask asks for, not one of its own.
TEST(Pgw52FileNames, EveryFileARunMakesHasTheModeTheUmaskAsks) {
  for (const mode_t mask : {mode_t(027), mode_t(002)}) {
    SCOPED_TRACE(mask);
    SampleCompany company;
    const fs::path out = company.folder() / "salida";
    fs::create_directories(out);
    const mode_t before = ::umask(mask);
    const Outcome email = company.run({"--destination", "Email", "--mode", "post", "--tmpfile", (out / "chk").string(),
                                       "--summary", (out / "resumen.json").string(), "N:OP-0001", "N:OP-0002"});
    const Outcome file = company.run({"--destination", "Archivo", "--tmpfile", (out / "lote").string(), "N:OP-0003"});
    ::umask(before);
    ASSERT_EQ(email.status, 0) << email.err;
    ASSERT_EQ(file.status, 0) << file.err;
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
      if (!e.is_regular_file()) continue;
      ++files;
      struct stat st {};
      ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << e.path();
    }
    EXPECT_GE(files, 8);  // pages, page list, notice pages and messages, the batch file, the summary
  }
}

}  // namespace
}  // namespace pgw52::e2e
