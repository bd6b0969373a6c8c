// A database file that nobody may write, or one in a folder where no file can
// be made (an auditor's copy, a backup on read-only media): the commands that
// only read list it as they list the live file, and a command that writes
// says why it cannot.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/sample_company.hpp"
#include "register/register_company.hpp"
#include "support/read_only_folder.hpp"

namespace fs = std::filesystem;

namespace pgw52::test {
namespace {

const std::vector<std::string> kAccount = {"--bank", "02", "--branch", "NORTE", "--account", "220-33"};
const std::vector<std::string> kTreasurer = {"--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01"};

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class ReadOnlyDatabaseTest : public RegisterCompany {
 protected:
  void SetUp() override {
    RegisterCompany::SetUp();
    if (db_.postgres()) GTEST_SKIP() << "a database file is SQLite's";
    post({"N:OP-0001", "N:OP-0002", "G:GL-0001"});  // 1001 of 01, 5001 and 5002 of 02
    paid_ = db_.dir().file("pagados.csv");
    e2e::write_text(paid_, "cheque_number,paid_date,amount\r\n5001,2026-12-28,234568.00\r\n9999,2026-12-28,1.5\r\n");
    ASSERT_EQ(command("paid-import", with(with(kTreasurer, kAccount), {paid_})).status, 1);
  }
  // `pgw52 WORDS --db DB args...`
  e2e::Outcome on_db(std::vector<std::string> words, const std::vector<std::string>& args) const {
    words.insert(words.end(), {"--db", db_.target()});
    return e2e::run_pgw52(with(words, args));
  }
  std::string paid_;
};

TEST_F(ReadOnlyDatabaseTest, CommandsThatOnlyReadReadItAndCommandsThatWriteSayWhyNot) {
  struct Command {
    std::vector<std::string> words, args;
  };
  const std::vector<Command> reads = {
      {{"cheques"}, {"--format", "json"}},
      {{"cheque", "show"}, with(kAccount, {"--number", "5001"})},
      {{"outstanding"}, {"--as-of", "2026-12-27"}},
      {{"exceptions"}, {}},
      {{"pending"}, {"--format", "json"}},
      {{"errors"}, {}},
      {{"positive-pay"}, kAccount},
      {{"users", "list"}, {}},
  };
  const std::vector<Command> writes = {
      {{"paid-import"}, with(with(kTreasurer, kAccount), {paid_})},
      {{"exceptions", "resolve"}, with(kTreasurer, {"--id", "1", "--note", "revisado"})},
      {{"positive-pay"}, with(kAccount, {"--new"})},
      {{"users", "grant"}, {"--identity", "auditor", "--user", "tesorero"}},
  };
  std::vector<e2e::Outcome> live;
  for (const Command& c : reads) {
    live.push_back(on_db(c.words, c.args));
    ASSERT_EQ(live.back().status, 0) << c.words[0] << ": " << live.back().err;
  }
  const std::string db = db_.target();
  for (const bool whole_folder : {false, true}) {
    SCOPED_TRACE(whole_folder ? "in a read-only folder" : "a read-only file");
    // The last writer to close takes the database's log and its index away:
    // in a read-only folder there are none to read through.
    EXPECT_EQ(value("SELECT count(*) FROM CHQ"), "3");
    ASSERT_FALSE(fs::exists(db + "-shm"));
    ReadOnlyFile read_only(whole_folder ? db_.dir().path() : fs::path(db));
    if (!read_only.ready()) GTEST_SKIP() << read_only.why_not();
    for (std::size_t i = 0; i < reads.size(); ++i) {
      SCOPED_TRACE(reads[i].words.back());
      const e2e::Outcome o = on_db(reads[i].words, reads[i].args);
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out, live[i].out);
      EXPECT_EQ(o.err, live[i].err);
    }
    for (const Command& c : writes) {
      SCOPED_TRACE(c.words.back());
      const e2e::Outcome o = on_db(c.words, c.args);
      EXPECT_EQ(o.status, 3) << o.err;
      EXPECT_EQ(o.err.rfind("pgw52: no se puede escribir en la base de datos " + db + ": ", 0), 0u) << o.err;
      EXPECT_EQ(o.out, "");
    }
  }
  EXPECT_EQ(value("SELECT count(*) FROM CHQEXP"), "0");
  EXPECT_EQ(value("SELECT ESTADO FROM CHQEXC"), "abierta");
}

}  // namespace
}  // namespace pgw52::test
