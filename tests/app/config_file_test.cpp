// Options of `pgw52 run` from a TOML configuration file, and flags over it.
#include <gtest/gtest.h>

#include "app/sample_company.hpp"

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

// A folder that was never made counts as empty, since a directory iterator on a missing path
// throws.
std::size_t files_in(const fs::path& folder) {
  return fs::is_directory(folder) ? std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()))
                                  : 0;
}

// gtest builds a new fixture for each test, so each starts from its own company and configuration.
class Pgw52ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    config = (company.folder() / "pgw52.toml").string();
    write_text(company.folder() / "ordenes.txt", "N:OP-0001\nN:OP-0002\n");
    // The file alone is enough for a run: it names the database, the user, the output and the
    // orders. [mail] stands last because in TOML the keys after a table header belong to that
    // table.
    write_text(config, "db = \"" + company.db() +
                           "\"\n"
                           "user = \"tesorero\"\napplication = \"TESORERIA\"\ncompany = \"EMP01\"\n"
                           "destination = \"MetaFile\"\n"
                           "tmpfile = \"" +
                           company.base("desde_archivo") +
                           "\"\n"
                           "orders = \"" +
                           (company.folder() / "ordenes.txt").string() +
                           "\"\n"
                           "[mail]\ntransport = \"outbox\"\noutbox = \"" +
                           (company.folder() / "buzon").string() + "\"\n");
  }
  SampleCompany company;
  std::string config;
};

TEST_F(Pgw52ConfigFile, GivesEveryOption) {
  const Outcome o = run_pgw52({"run", "--config", config});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(company.base("desde_archivo") + "001.wmf"));
  EXPECT_EQ(lines_of(file_text(company.base("desde_archivo") + ".wkv")).size(), 2u);  // one page of two checks
}

TEST_F(Pgw52ConfigFile, FlagWinsOverTheFile) {
  // The file's user is `tesorero`, so a refusal that names `cajero` shows that the flag was used.
  const Outcome o = run_pgw52({"run", "--config", config, "--destination", "Archivo", "--tmpfile",
                               company.base("desde_flag"), "--user", "cajero"});
  EXPECT_EQ(o.status, 1) << "the user of the flag has no access";
  EXPECT_NE(o.err.find("cajero"), std::string::npos) << o.err;

  // Without the `--user` flag the file's user applies again, and the run succeeds.
  const Outcome granted =
      run_pgw52({"run", "--config", config, "--destination", "Archivo", "--tmpfile", company.base("desde_flag")});
  ASSERT_EQ(granted.status, 0) << granted.err;
  // The extension shows that the flag's destination was used, and the base name that its
  // `--tmpfile` was; the two checks after it rule out a metafile at either base.
  EXPECT_TRUE(fs::exists(company.base("desde_flag") + ".kvt"));
  EXPECT_FALSE(fs::exists(company.base("desde_archivo") + "001.wmf"));
  EXPECT_FALSE(fs::exists(company.base("desde_flag") + "001.wmf"));
}

TEST_F(Pgw52ConfigFile, MailTableGivesTheOutboxAndTheFlagWins) {
  const Outcome o = run_pgw52({"run", "--config", config, "--destination", "Email"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(files_in(company.folder() / "buzon"), 2u);

  const fs::path other = company.folder() / "otro_buzon";
  const Outcome flag = run_pgw52({"run", "--config", config, "--destination", "Email", "--outbox", other.string(),
                                  "--tmpfile", company.base("segunda")});
  ASSERT_EQ(flag.status, 0) << flag.err;
  EXPECT_EQ(files_in(other), 2u);
  // The first outbox still holds two files: the flag replaces the file's outbox and does not add
  // to it.
  EXPECT_EQ(files_in(company.folder() / "buzon"), 2u);
}

// A reprint reads the run's keys of the file as the run does: the copies,
// orientation, font and calibrations of its pages too, refused with the
// run's own line.
TEST_F(Pgw52ConfigFile, AReprintReadsAndRefusesTheRunsKeysAsTheRunDoes) {
  // A run that succeeds first shows that the configuration is good, so the refusals below come
  // from the line added to it.
  ASSERT_EQ(run_pgw52({"run", "--config", config}).status, 0);
  write_text(config, file_text(config) + "copies = 0\n");
  const Outcome run = run_pgw52({"run", "--config", config});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("pgw52.toml:"), std::string::npos) << run.err;
  const Outcome reprint = run_pgw52({"reprint", "--config", config, "N:OP-0001"});
  EXPECT_EQ(reprint.status, 2);
  EXPECT_EQ(reprint.err, run.err);
}

// A misspelled key would leave its option at the default without a word.
TEST(Pgw52ConfigFileKeys, UnknownKeyIsAConfigurationError) {
  for (const std::string text : {"destinaton = \"MetaFile\"\n", "[mail]\noutbx = \"buzon\"\n"}) {
    SCOPED_TRACE(text);
    // A new company for each text keeps the list of files at the end free of the previous case.
    SampleCompany company;
    const std::string config = (company.folder() / "pgw52.toml").string();
    write_text(config, text);
    const Outcome o = company.run({"--config", config, "--tmpfile", company.base(), "N:OP-0001"});
    EXPECT_EQ(o.status, 2);
    ASSERT_EQ(lines_of(o.err).size(), 1u) << o.err;
    // A key inside a table is reported with the table's name before it, `outbx` as `mail.outbx`.
    EXPECT_NE(o.err.find(text.find("outbx") != std::string::npos ? "mail.outbx" : "destinaton"), std::string::npos)
        << o.err;
    // Only the database and the configuration may be there, so the key must be refused before any
    // output is written.
    EXPECT_EQ(files_below(company.folder()), (std::vector<std::string>{"empresa.db", "pgw52.toml"}));
  }
}

}  // namespace
}  // namespace pgw52::e2e
