// The server database backend. Tests that need a server run when
// PGW52_TEST_POSTGRES names one (tests/support/postgres_server.sh starts a
// throw-away server) and are skipped otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "services/postgres_placeholders.hpp"
#include "support/test_database.hpp"

using namespace pgw52;
using pgw52::test::TestDatabase;

namespace {

TEST(PostgresPlaceholders, OnlyMarksOutsideQuotedTextAndCommentsAreNumbered) {
  struct Case {
    const char* sql;
    const char* expected;
    int count;
  };
  const Case cases[] = {
      {"SELECT ?, ? FROM T WHERE A = ?", "SELECT $1, $2 FROM T WHERE A = $3", 3},
      {"WHERE A = '?' AND B = ?", "WHERE A = '?' AND B = $1", 1},
      {"WHERE A = 'it''s ?' AND B = ?", "WHERE A = 'it''s ?' AND B = $1", 1},
      {"WHERE A = 'C:\\' AND B = ?", "WHERE A = 'C:\\' AND B = $1", 1},  // a plain backslash ends nothing
      {"WHERE A = E'\\'?' AND B = ?", "WHERE A = E'\\'?' AND B = $1", 1},
      {"SELECT \"a?\"\"b\" FROM T WHERE X = ?", "SELECT \"a?\"\"b\" FROM T WHERE X = $1", 1},
      {"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2", 2},
      {"SELECT /* a? /* b? */ c? */ ?", "SELECT /* a? /* b? */ c? */ $1", 1},
      {"SELECT $$?$$, $t$ ? $t$, ?::text", "SELECT $$?$$, $t$ ? $t$, $1::text", 1},
      {"SELECT 'open ?", "SELECT 'open ?", 0},
  };
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(number_placeholders(c.sql, count), c.expected) << c.sql;
    EXPECT_EQ(count, c.count) << c.sql;
  }
}

TEST(PostgresUri, AUriCarryingAPasswordIsRefusedWithoutEchoingIt) {
  const char* uris[] = {
      "postgresql://pgw52:s3cr%40t@127.0.0.1:1/empresa",
      "postgres://pgw52:s3cr%40t@127.0.0.1:1/empresa?sslmode=disable",
      "postgresql://127.0.0.1:1/empresa?user=pgw52&password=s3cr%40t",
      "postgresql://pgw52:s3cr%40t@127.0.0.1:notaport/empresa",
      "postgresql://127.0.0.1:1/empresa?user=pgw52&pass%77ord=s3cr%40t",      // the key percent-encoded
      "postgresql://127.0.0.1:1/empresa?%70%61%73%73%77%6F%72%64=s3cr3t",     // every letter of it
      "postgresql://127.0.0.1:1/empresa?sslmode=disable&PASSWORD=s3cr3t",     // a key libpq does not know
      "postgresql://127.0.0.1:1/empresa?password=s3cr%zzt",                   // a value libpq cannot decode
      "postgresql://pgw52:s3cr%3At@127.0.0.1:1/empresa?pass%77ord=s3cr%40t",  // both places
  };
  for (const char* uri : uris) {
    std::string error;
    EXPECT_EQ(open_connection(uri, false, error), nullptr) << uri;
    std::string said = error;
    for (char& c : said) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(said.find("password"), std::string::npos) << error;
    EXPECT_EQ(said.find("s3cr"), std::string::npos) << error;
  }
}

class PostgresConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("PGW52_TEST_POSTGRES");
    if (!server || !*server) GTEST_SKIP() << "PGW52_TEST_POSTGRES names no PostgreSQL server";
    db_.emplace();
    db_->sql("INSERT INTO BCO (BANCO, DESCRIPCION) VALUES ('01', 'Uno'), ('02', 'Dos')");
  }
  int count(Connection& c, const std::string& sql) {
    auto st = c.prepare(sql);
    if (!st || st->step() != Step::Row) {
      ADD_FAILURE() << sql << ": " << c.last_error();
      return -1;
    }
    return int(st->column_int(0));
  }
  // The statement waits about its second for a row another connection holds, then is refused for the lock.
  static void expect_lock_wait_ends(Connection& c, Statement& st) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(st.step(), Step::Error);
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_NE(c.last_error().find("lock"), std::string::npos) << c.last_error();
  }
  std::optional<TestDatabase> db_;
};

TEST_F(PostgresConnection, QuestionMarksInsideQuotedTextStayText) {
  auto c = db_->connect();
  auto st = c->prepare("SELECT '?' AS \"a?b\", ? AS Valor, ? + 1 AS n, ? -- ?\n");
  ASSERT_TRUE(st) << c->last_error();
  st->bind_text(1, "x'?");
  st->bind_int(2, 41);
  st->bind_null(3);
  ASSERT_EQ(st->step(), Step::Row) << c->last_error();
  EXPECT_EQ(st->column_text(0), "?");
  EXPECT_EQ(st->column_name(0), "a?b");
  EXPECT_EQ(st->column_name(1), "valor");  // unquoted names come back folded
  EXPECT_EQ(st->column_text(1), "x'?");
  EXPECT_EQ(st->column_int(2), 42);
  EXPECT_TRUE(st->column_null(3));
  EXPECT_EQ(st->step(), Step::Done);
}

TEST_F(PostgresConnection, TablesAndColumnsAreFoundByTheirUnfoldedNames) {
  auto c = db_->connect();
  EXPECT_TRUE(c->table_exists("CIG"));
  EXPECT_TRUE(c->table_exists("cigd"));
  EXPECT_FALSE(c->table_exists("NOSUCHTABLE"));
  auto dm = db_->module();
  dm->exec_sql(File::BCO, "SELECT BANCO, DESCRIPCION FROM BCO WHERE BANCO = '02'");
  ASSERT_EQ(dm->next(File::BCO), 0) << dm->file_error();
  EXPECT_EQ(dm->BCO.DESCRIPCION.str(), "Dos");
}

// Each refused statement, then proof that the transaction still takes work.
TEST_F(PostgresConnection, ARefusedStatementDoesNotDoomTheTransaction) {
  const char* refused[] = {
      "SELECT * FROM NOSUCHTABLE",                                   // refused when prepared
      "INSERT INTO BCO (BANCO, DESCRIPCION) VALUES ('01', 'Otro')",  // refused when run
      "SELECT 1 / (x - 2) FROM generate_series(1, 3) AS x",          // refused after a row
  };
  auto c = db_->connect();
  ASSERT_TRUE(c->begin(1000)) << c->last_error();
  ASSERT_TRUE(c->execute("INSERT INTO MCH (MCPCNS) VALUES ('antes')"));
  for (const char* sql : refused) {
    auto st = c->prepare(sql);
    if (st) {
      Step r;
      while ((r = st->step()) == Step::Row) {
      }
      EXPECT_EQ(r, Step::Error) << sql;
    }
    EXPECT_FALSE(c->last_error().empty()) << sql;
    EXPECT_TRUE(c->in_transaction()) << sql;
    EXPECT_TRUE(c->execute(std::string("INSERT INTO MCH (MCPCNS) VALUES ('") + sql[0] + "')")) << c->last_error();
  }
  EXPECT_FALSE(c->execute("UPDATE BCO SET BANCO = NULL"));
  ASSERT_TRUE(c->commit()) << c->last_error();
  EXPECT_EQ(count(*c, "SELECT count(*) FROM MCH"), 4);
  EXPECT_EQ(count(*c, "SELECT count(*) FROM BCO WHERE DESCRIPCION = 'Otro'"), 0);
}

TEST_F(PostgresConnection, AfterARefusedStatementTheCallerCanRollBack) {
  auto dm = db_->module();
  dm->begin(1, {File::MCH});
  dm->clear(File::MCH);
  dm->MCH.MCPCNS = "O1";
  dm->append(File::MCH);
  dm->exec_sql(File::MCH, "SELECT * FROM MCH WHERE NOSUCHCOLUMN = 'x'");
  EXPECT_EQ(dm->error_code(), kDatabaseError);
  dm->exec_sql(File::MCH, "SELECT * FROM MCH WHERE MCH.MCPCNS = 'O1'");
  ASSERT_EQ(dm->next(File::MCH), 0) << dm->file_error();  // its own insert, seen inside
  dm->rollback();
  EXPECT_EQ(dm->error_code(), 0) << dm->file_error();
  EXPECT_FALSE(dm->in_transaction());
  auto c = db_->connect();
  EXPECT_EQ(count(*c, "SELECT count(*) FROM MCH"), 0);
}

TEST_F(PostgresConnection, ALockWaitEndsAfterTheTransactionsTimeOut) {
  auto holder = db_->connect();
  ASSERT_TRUE(holder->begin(30000));
  auto held = holder->prepare("SELECT DESCRIPCION FROM BCO WHERE BANCO = ? FOR UPDATE");
  held->bind_text(1, "01");
  ASSERT_EQ(held->step(), Step::Row) << holder->last_error();
  held->reset();

  auto waiter = db_->connect();
  ASSERT_TRUE(waiter->begin(1000));
  auto wanted = waiter->prepare("SELECT DESCRIPCION FROM BCO WHERE BANCO = ? FOR UPDATE");
  wanted->bind_text(1, "01");
  expect_lock_wait_ends(*waiter, *wanted);

  wanted->reset();
  wanted->bind_text(1, "02");  // a row nobody holds: the transaction goes on
  EXPECT_EQ(wanted->step(), Step::Row) << waiter->last_error();
  EXPECT_TRUE(waiter->rollback());
  EXPECT_TRUE(holder->rollback());
}

// The begin goes out with the transaction's first statement, one prepared
// before it: the lock wait still applies to that statement, a refusal of it
// leaves the transaction usable, and a transaction with no statement ends clean.
TEST_F(PostgresConnection, TheFirstStatementOfATransactionCarriesItsBeginAndLockWait) {
  auto holder = db_->connect();
  ASSERT_TRUE(holder->begin(30000));
  ASSERT_TRUE(holder->execute("SELECT 1 FROM BCO WHERE BANCO = '01' FOR UPDATE")) << holder->last_error();

  auto c = db_->connect();
  auto lock = c->prepare("SELECT DESCRIPCION FROM BCO WHERE BANCO = ? FOR UPDATE");
  auto write = c->prepare("INSERT INTO MCH (MCPCNS) VALUES (?)");
  ASSERT_TRUE(lock && write) << c->last_error();
  ASSERT_TRUE(c->begin(1000));
  EXPECT_TRUE(c->in_transaction());
  lock->bind_text(1, "01");
  expect_lock_wait_ends(*c, *lock);
  lock->reset();
  write->bind_text(1, "tras la espera");
  EXPECT_EQ(write->step(), Step::Done) << c->last_error();
  write->reset();
  ASSERT_TRUE(c->commit()) << c->last_error();
  EXPECT_TRUE(holder->rollback());
  EXPECT_EQ(count(*c, "SELECT count(*) FROM MCH WHERE MCPCNS = 'tras la espera'"), 1);

  for (const bool commit : {true, false}) {
    ASSERT_TRUE(c->begin(1000));
    EXPECT_TRUE(commit ? c->commit() : c->rollback()) << c->last_error();
    EXPECT_FALSE(c->in_transaction());
    EXPECT_FALSE(c->commit());  // nothing is left open
  }
}

TEST_F(PostgresConnection, RowsOfAStatementSurviveOtherStatementsInBetween) {
  db_->sql("INSERT INTO CIGD (CNSCIG, CNSFCT) SELECT 'O', 'F' || lpad(x::text, 3, '0') FROM generate_series(1, 50) x");
  auto dm = db_->module();
  dm->begin(1, {File::CIGD});
  dm->exec_sql(File::CIGD, "SELECT * FROM CIGD WHERE CIGD.CNSCIG = 'O' ORDER BY CNSFCT");
  int rows = 0;
  std::string last;
  while (dm->next(File::CIGD) == 0) {
    ++rows;
    last = dm->CIGD.CNSFCT.str();
    dm->BCO.BANCO = rows % 2 ? "01" : "99";  // found, not found: both between two rows
    EXPECT_EQ(dm->fetch(File::BCO), rows % 2 ? kNoError : kRecordNotFound) << dm->file_error();
  }
  EXPECT_EQ(rows, 50);
  EXPECT_EQ(last, "F050");
  dm->commit();
  EXPECT_EQ(dm->error_code(), 0) << dm->file_error();
}

// As the order cycle reads its detail lines: between two rows a statement is
// refused when run (a key taken), then work goes on; the rows keep coming, the
// work stays and the commit holds it, without the refused row.
TEST_F(PostgresConnection, ARefusedStatementBetweenTheRowsOfAnotherKeepsBothUsable) {
  db_->sql("INSERT INTO CIGD (CNSCIG, CNSFCT) SELECT 'O', 'F' || lpad(x::text, 3, '0') FROM generate_series(1, 20) x");
  auto dm = db_->module();
  dm->begin(1, {File::CIGD, File::MCH});
  dm->exec_sql(File::CIGD, "SELECT * FROM CIGD WHERE CIGD.CNSCIG = 'O' ORDER BY CNSFCT");
  int rows = 0;
  while (dm->next(File::CIGD) == 0) {
    ++rows;
    Statement* taken = dm->cached("INSERT INTO BCO (BANCO, DESCRIPCION) VALUES ('01', 'Otro')");
    ASSERT_TRUE(taken) << dm->connection().last_error();
    EXPECT_EQ(taken->step(), Step::Error);
    taken->reset();
    dm->clear(File::MCH);
    dm->MCH.MCPCNS = dm->CIGD.CNSFCT.str();
    dm->append(File::MCH);
    EXPECT_EQ(dm->error_code(), kNoError) << dm->file_error();
  }
  EXPECT_EQ(rows, 20);
  dm->commit();
  EXPECT_EQ(dm->error_code(), kNoError) << dm->file_error();
  auto c = db_->connect();
  EXPECT_EQ(count(*c, "SELECT count(*) FROM MCH"), 20);
  EXPECT_EQ(count(*c, "SELECT count(*) FROM BCO WHERE DESCRIPCION = 'Otro'"), 0);
}

std::string quoted(const std::string& v) {
  std::string s = "'";
  for (char ch : v) s += ch == '\'' ? std::string("''") : std::string(1, ch);
  return s + "'";
}

TEST_F(PostgresConnection, AConsecutiveWithAQuoteSemicolonOrBackslashSelectsItsOwnRows) {
  const std::string consecutives[] = {"A", "A'1", "A;1", "A\\1", "A\\'1", "A'; DELETE FROM CIGD; --"};
  auto c = db_->connect();
  auto insert = c->prepare("INSERT INTO CIGD (CNSCIG, CNSFCT) VALUES (?, ?)");
  for (const std::string& v : consecutives)
    for (const char* line : {"1", "2"}) {
      insert->reset();
      insert->bind_text(1, v);
      insert->bind_text(2, v + "/" + line);
      ASSERT_EQ(insert->step(), Step::Done) << c->last_error();
      EXPECT_EQ(insert->changes(), 1);
    }
  auto dm = db_->module();
  for (const std::string& v : consecutives) {
    dm->exec_sql(File::CIGD, "SELECT * FROM CIGD WHERE CIGD.CNSCIG = " + quoted(v) + " ORDER BY CNSFCT");
    std::vector<std::string> seen;
    while (dm->next(File::CIGD) == 0) seen.push_back(dm->CIGD.CNSFCT.str());
    EXPECT_EQ(seen, (std::vector<std::string>{v + "/1", v + "/2"})) << v;
    // The same literal read by the server itself, not as a parameter.
    EXPECT_EQ(count(*c, "SELECT count(*) FROM CIGD WHERE CNSCIG = " + quoted(v)), 2) << v;
  }
  EXPECT_EQ(count(*c, "SELECT count(*) FROM CIGD"), 12);
}

}  // namespace

namespace {

// On either database: texts sort by their bytes, as the run expects, even on
// a server whose own language sorts otherwise.
TEST(DatabaseTextOrder, RowsSortByTheBytesOfTheirTexts) {
  TestDatabase db;
  db.sql("INSERT INTO CIGD (CNSCIG, CNSFCT) VALUES ('O', 'a'), ('O', 'B'), ('O', '_x'), ('O', 'Z'), ('O', 'ñ')");
  auto dm = db.module();
  dm->exec_sql(File::CIGD, "SELECT * FROM CIGD WHERE CIGD.CNSCIG = 'O' ORDER BY CIGD.CNSFCT");
  std::vector<std::string> seen;
  while (dm->next(File::CIGD) == 0) seen.push_back(dm->CIGD.CNSFCT.str());
  EXPECT_EQ(seen, (std::vector<std::string>{"B", "Z", "_x", "a", "\xf1"}));
}

}  // namespace
