// Which failures of the database are faults of the platform (the run stops)
// and which are the order's (logged, the run goes on), as the connections
// decide them where the error is raised.
#include <gtest/gtest.h>

#include <filesystem>

#include "services/connection.hpp"
#include "support/bulk_orders.hpp"
#include "support/own_postgres_server.hpp"
#include "support/small_disk.hpp"
#include "support/test_database.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

// Tests the beginning of the fault text, since the rest is detail that varies. Without a fault the
// result is false.
bool starts_with(const std::optional<std::string>& fault, const std::string& what) {
  return fault && fault->rfind(what, 0) == 0;
}

TEST(FaultClasses, ARefusedStatementAFailedReadAndBusyFilesAreTheOrdersFailures) {
  TestDatabase db;
  fill_bulk_orders(*db.connect(), BulkSpec{.orders = 1, .bank_accounts = 1});
  auto c = db.connect();
  ASSERT_TRUE(c->begin(1000));
  // Breaks the unique key of BCO, a failure that concerns the data and not the database itself.
  auto twice = c->prepare("INSERT INTO BCO (BANCO, DESCRIPCION) VALUES ('B1', 'repetido')");  // the bank exists
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->step(), Step::Error);
  EXPECT_FALSE(c->prepare("SELECT * FROM NO_EXISTE"));
  // PostgreSQL refuses further statements in a transaction after an error, so it has to be ended
  // before the connection can begin again below.
  ASSERT_TRUE(c->rollback());
  EXPECT_FALSE(c->platform_fault()) << *c->platform_fault();

  // Another run holds the paying bank account beyond the wait.
  auto holder = db.connect();
  ASSERT_TRUE(holder->begin(1000));
  ASSERT_TRUE(holder->execute("UPDATE BCT SET CHEQUE = CHEQUE")) << holder->last_error();
  // The wait of 200 ms can run out at either step: in begin where the whole file is locked, or in
  // the update where only rows are. Either way the connection must report no platform fault.
  const bool got_it = c->begin(200) && c->execute("UPDATE BCT SET CHEQUE = CHEQUE");
  EXPECT_FALSE(got_it);
  EXPECT_FALSE(c->platform_fault()) << *c->platform_fault();
  holder->rollback();
}

TEST(FaultClasses, AReadOnlyDatabaseIsAFaultOfThePlatformAtTheFirstWrite) {
  TestDatabase db;
  fill_bulk_orders(*db.connect(), BulkSpec{.orders = 1, .bank_accounts = 1});
  auto c = db.connect();
  // The setting applies to this connection alone and stands in for a database that can be read but
  // not written.
  ASSERT_TRUE(
      c->execute(c->backend() == Backend::SQLite ? "PRAGMA query_only = 1" : "SET default_transaction_read_only = on"));
  auto read = c->prepare("SELECT count(*) FROM CIG");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->step(), Step::Row);
  // Ends the read, so the write below does not start with a statement still open.
  read->reset();
  EXPECT_FALSE(c->platform_fault());
  // Joined because the refusal may come at begin or at the update.
  const bool wrote = c->begin(1000) && c->execute("UPDATE BCT SET CHEQUE = CHEQUE + 1");
  EXPECT_FALSE(wrote);
  EXPECT_TRUE(starts_with(c->platform_fault(), "BASE DE DATOS DE SOLO LECTURA ("))
      << c->platform_fault().value_or("none");
}

// A database file replaced under the connection (another file renamed onto
// its name) takes no commit: it would go to the file no one reads any more.
TEST(FaultClasses, ADatabaseFileReplacedUnderTheConnectionRefusesTheCommit) {
  TestDatabase db;
  if (db.postgres()) GTEST_SKIP() << "a database file is SQLite's";
  fill_bulk_orders(*db.connect(), BulkSpec{.orders = 1, .bank_accounts = 1});
  const std::string copy = db.target() + ".copia";
  // The copy is taken before the update and lies in the same directory, so the rename below can
  // replace the file in one step. The connection that filled the database was a temporary and is
  // already closed.
  std::filesystem::copy_file(db.target(), copy);
  auto c = db.connect();
  ASSERT_TRUE(c->begin(1000));
  ASSERT_TRUE(c->execute("UPDATE BCT SET CHEQUE = CHEQUE + 1")) << c->last_error();
  // Comes after the write, so the commit is the first call to meet the new file. The connection
  // still holds the old one open, and writing there would raise no error by itself.
  std::filesystem::rename(copy, db.target());
  EXPECT_FALSE(c->commit());
  EXPECT_EQ(c->platform_fault(), "EL ARCHIVO DE LA BASE DE DATOS FUE BORRADO O REEMPLAZADO (" + db.target() + ")");
  EXPECT_EQ(c->last_error(), *c->platform_fault());
}

TEST(FaultClasses, ADatabaseFileWhoseDiskIsFullIsAFaultOfThePlatformOnAWrite) {
  SmallDisk disk("256k");
  if (!disk.mounted()) GTEST_SKIP() << "a small disk of its own needs root and tmpfs";
  std::string error;
  auto c = open_connection((disk.path() / "llena.db").string(), true, error);
  ASSERT_TRUE(c) << error;
  ASSERT_TRUE(c->execute("CREATE TABLE NOTAS (TEXTO TEXT)"));
  auto read = c->prepare("SELECT count(*) FROM NOTAS");
  auto write = c->prepare("INSERT INTO NOTAS (TEXTO) VALUES (?)");
  // At 4000 bytes a row, 256 KiB are full after about 65 rows at most. The limit of 1000 rounds
  // just keeps the loop from running on if the disk is larger than expected.
  const std::string page(4000, 'x');
  bool full = false;
  for (int i = 0; i < 1000 && !full; ++i) {
    write->reset();
    write->bind_text(1, page);
    full = write->step() == Step::Error;
  }
  ASSERT_TRUE(full) << "the disk never filled up";
  EXPECT_TRUE(starts_with(c->platform_fault(), "DISCO DE LA BASE DE DATOS LLENO ("))
      << c->platform_fault().value_or("none");
  // The read was prepared before the disk filled up and runs after the fault, so the fault does
  // not block reading.
  EXPECT_EQ(read->step(), Step::Row);  // what is there can still be read
}

TEST(FaultClasses, AServerThatGoesAwayIsLostAtTheNextStatementEvenARead) {
  OwnPostgresServer server;
  if (!server.started()) GTEST_SKIP() << "no PostgreSQL server of its own: " << server.why();
  std::string error;
  auto c = open_connection(server.uri(), false, error);
  ASSERT_TRUE(c) << error;
  auto read = c->prepare("SELECT 1");
  ASSERT_TRUE(read);
  // Stopped after prepare, so the loss shows when the statement runs and not while it is prepared.
  ASSERT_TRUE(server.halt());
  EXPECT_EQ(read->step(), Step::Error);
  EXPECT_TRUE(starts_with(c->platform_fault(), "CONEXION CON LA BASE DE DATOS PERDIDA ("))
      << c->platform_fault().value_or("none");
  // The connection stays lost: it does not start new work after the fault.
  EXPECT_FALSE(c->begin(1000));
}

}  // namespace
