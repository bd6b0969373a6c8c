/*
 * Checks how DataModule moves rows between its record buffers and a test database. A caller sets
 * the key fields of a buffer and calls fetch, or calls exec_sql and then next until it returns
 * nonzero, and reads the row from that same buffer; error_code tells how the last call went. Text
 * is Windows-1252 in the buffers and UTF-8 in the database. Work between begin and rollback is
 * undone, except the lines appended to the error log RRU. Results that must have reached the
 * database are read back over a second connection.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <regex>

#include "support/test_database.hpp"

using namespace pgw52;
using pgw52::test::TestDatabase;

namespace {

class DataModuleTest : public ::testing::Test {
 protected:
  // The key O'1 holds a quote, and O is its beginning, so a wrongly quoted key would find nothing
  // or the wrong rows. F2 goes in before F1 so that a missing sort would show.
  void SetUp() override {
    db_.sql("INSERT INTO BCO (BANCO, DESCRIPCION) VALUES ('01', 'Banco Uno');"
            "INSERT INTO BCU (BANCO, SUCURSAL, DESCRIPCION) VALUES ('01', 'CENTRO', 'Centro');"
            "INSERT INTO PRO (IDTERCERO, RAZONSOCIAL, EMAIL, BANCO) VALUES ('900', 'Peñas & Cía', 'a@b.co', '01');"
            "INSERT INTO CIGD (CNSCIG, CNSFCT, BANCO, VALOR) VALUES ('O''1', 'F2', '01', 20.5);"
            "INSERT INTO CIGD (CNSCIG, CNSFCT, BANCO, VALOR) VALUES ('O''1', 'F1', '02', 10);"
            "INSERT INTO CIGD (CNSCIG, CNSFCT, BANCO, VALOR) VALUES ('O', 'F9', '03', 1);");
    dm_ = db_.module();
  }
  // Declared before dm_ because members are destroyed in reverse: the module goes first, while its
  // database still exists.
  TestDatabase db_;
  std::unique_ptr<DataModule> dm_;
};

TEST_F(DataModuleTest, FetchByKeyFillsTheWholeRecordOrReportsNotFound) {
  dm_->clear(File::PRO);
  dm_->PRO.IDTERCERO = "900";
  ASSERT_EQ(dm_->fetch(File::PRO), 0);
  // The literal is split because a hex escape takes in each hex digit that follows: without the
  // break, the a after \xf1 would become part of the escape.
  EXPECT_EQ(dm_->PRO.RAZONSOCIAL.str(), "Pe\xf1"
                                        "as & C\xed"
                                        "a");  // Windows-1252 in the buffer
  EXPECT_EQ(dm_->PRO.BANCO.str(), "01");

  dm_->clear(File::BCU);
  dm_->BCU.BANCO = "01";
  // The key has two parts. Bank 01 exists but has no branch NORTE, so a match on the bank alone
  // must not count.
  dm_->BCU.SUCURSAL = "NORTE";
  EXPECT_NE(dm_->fetch(File::BCU), 0);
  // BANCO is not set again: a failed fetch leaves the key in the buffer.
  dm_->BCU.SUCURSAL = "CENTRO";
  // The result of get is read from error_code, which must be back at 0 after the failed fetch.
  dm_->get(File::BCU);
  EXPECT_EQ(dm_->error_code(), 0);
  EXPECT_EQ(dm_->BCU.DESCRIPCION.str(), "Centro");
}

TEST_F(DataModuleTest, SqlRowsArriveInTheRecordBufferByColumnName) {
  dm_->exec_sql(File::CIGD, "SELECT * FROM CIGD  WHERE CIGD.CNSCIG = 'O''1' ORDER BY CIGD.CNSCIG,CIGD.CNSFCT   ");
  ASSERT_EQ(dm_->error_code(), 0) << dm_->file_error();
  std::vector<std::string> seen;
  while (dm_->next(File::CIGD) == 0) seen.push_back(dm_->CIGD.CNSFCT.str() + "/" + dm_->CIGD.BANCO.str());
  EXPECT_EQ(seen, (std::vector<std::string>{"F1/02", "F2/01"}));
  EXPECT_EQ(dm_->CIGD.CNSFCT.str(), "F2");  // the last row stays in the buffer
  EXPECT_DOUBLE_EQ(dm_->CIGD.VALOR, 20.5);
}

TEST_F(DataModuleTest, ARefusedStatementGivesAnErrorCodeAndText) {
  dm_->exec_sql(File::CIGD, "SELECT * FROM NOSUCHTABLE");
  EXPECT_NE(dm_->error_code(), 0);
  EXPECT_FALSE(dm_->file_error().empty());
  // After a refused statement next reports no row, so a loop written on next ends at once.
  EXPECT_NE(dm_->next(File::CIGD), 0);
  // Two statements in one text are refused as a whole.
  dm_->exec_sql(File::CIGD, "SELECT * FROM CIGD; DELETE FROM CIGD");
  EXPECT_NE(dm_->error_code(), 0);
}

TEST_F(DataModuleTest, ErrorLogLineOutlivesTheRollbackInTheOrderWritten) {
  // RRU is not among the files named, yet lines can be appended to it inside the transaction.
  dm_->begin(1, {File::MCH, File::CIG});
  ASSERT_EQ(dm_->error_code(), 0);
  dm_->clear(File::MCH);
  dm_->MCH.MCPCNS = "O'1";
  // This row is the counterpart: it must vanish with the rollback that the log lines outlive.
  dm_->append(File::MCH);
  dm_->RRU.MENSAJE = "PRIMERA";
  dm_->append(File::RRU);
  dm_->RRU.MENSAJE = "SEGUNDA";
  dm_->append(File::RRU);
  dm_->rollback();

  // Another connection sees committed rows only, so nothing pending in the module can pass for
  // stored.
  auto c = db_.connect();
  auto st = c->prepare("SELECT MENSAJE FROM RRU ORDER BY ID");
  std::vector<std::string> lines;
  while (st->step() == Step::Row) lines.push_back(st->column_text(0));
  EXPECT_EQ(lines, (std::vector<std::string>{"PRIMERA", "SEGUNDA"}));
  auto mch = c->prepare("SELECT count(*) FROM MCH");
  ASSERT_EQ(mch->step(), Step::Row);
  EXPECT_EQ(mch->column_int(0), 0);
}

TEST_F(DataModuleTest, CommittedWorkStaysAndASecondWriterWaitsAtMostItsTimeOut) {
  dm_->begin(1, {File::MCH});
  dm_->clear(File::MCH);
  dm_->MCH.MCPCNS = "X";
  // The transaction stays open from here to the commit below, so the second module meets a writer
  // at work.
  dm_->append(File::MCH);

  auto other = db_.module();
  const auto t0 = std::chrono::steady_clock::now();
  // The 1 is the longest wait in seconds.
  other->begin(1, {File::MCH});
  const auto waited = std::chrono::steady_clock::now() - t0;
  if (other->error_code() == 0) {
    other->rollback();  // a server database takes row locks only: nothing to wait for here
  } else {
    EXPECT_EQ(other->error_code(), kFileBusy);
    // The lower bound lies a little under the full second to allow for timer precision, and the
    // upper one leaves room for a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(5));
  }
  // The holder must still be able to commit after the other module has tried and given up.
  dm_->commit();
  EXPECT_EQ(dm_->error_code(), 0);

  // A begin that timed out leaves the module usable: the same one now reads the committed row.
  other->exec_sql(File::MCH, "SELECT * FROM MCH WHERE MCH.MCPCNS = 'X'");
  EXPECT_EQ(other->next(File::MCH), 0);
}

TEST_F(DataModuleTest, FaultSeamMakesTheChosenOperationFail) {
  // The hook is asked with the operation and the file, and true makes that operation fail. Here
  // fetching BCO gives kDatabaseError although the row exists.
  dm_->fault = [](Operation op, File f) { return op == Operation::Fetch && f == File::BCO; };
  dm_->clear(File::BCO);
  dm_->BCO.BANCO = "01";
  EXPECT_EQ(dm_->fetch(File::BCO), kDatabaseError);
  dm_->fault = nullptr;
  EXPECT_EQ(dm_->fetch(File::BCO), 0);
}

TEST_F(DataModuleTest, ErrorLogLinesNameTheirRunUserMomentAndOrder) {
  dm_->RRU.CORRIDA = "20261222T151502Z-5f3a9c1e";
  dm_->RRU.USUARIO = "tesorero";
  dm_->RRU.TIPO = "N";
  dm_->RRU.CNS = "OP-0007";
  dm_->begin(1, {File::MCH});
  dm_->RRU.MENSAJE = "DENTRO DE LA TRANSACCION";
  dm_->append(File::RRU);
  dm_->rollback();
  // The run and the user stay in the buffer from one append to the next, while the order fields
  // are cleared by hand for a line that belongs to no order.
  dm_->RRU.TIPO.clear();
  dm_->RRU.CNS.clear();
  dm_->RRU.MENSAJE = "FUERA";
  dm_->append(File::RRU);
  // The line written before the rollback counts as well.
  EXPECT_EQ(dm_->error_log_lines(), 2);

  auto c = db_.connect();
  auto st = c->prepare("SELECT MENSAJE, CORRIDA, USUARIO, TIPO, CNS, MOMENTO FROM RRU ORDER BY ID");
  // The moment must end in a numeric offset such as -05:00; a closing Z does not match.
  const std::regex iso("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}");
  std::vector<std::string> lines;
  while (st->step() == Step::Row) {
    lines.push_back(st->column_text(0) + "|" + st->column_text(1) + "|" + st->column_text(2) + "|" +
                    st->column_text(3) + "|" + st->column_text(4));
    EXPECT_TRUE(std::regex_match(st->column_text(5), iso)) << st->column_text(5);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"DENTRO DE LA TRANSACCION|20261222T151502Z-5f3a9c1e|tesorero|N|OP-0007",
                                             "FUERA|20261222T151502Z-5f3a9c1e|tesorero||"}));
}

// The run error log that cannot be written is a fault of the platform: no
// line is counted that is not in it, and no business line comes after it.
TEST_F(DataModuleTest, AnErrorLogThatCannotBeWrittenIsAFaultOfThePlatform) {
  std::vector<std::string> seen;
  // The callback gets the first line although the table is gone, so the message is not lost with
  // the log.
  dm_->on_error_log_line = [&](const RRU_Record& r) { seen.push_back(r.MENSAJE.str()); };
  db_.sql("DROP TABLE RRU");
  dm_->RRU.MENSAJE = "PRIMERA";
  dm_->append(File::RRU);
  ASSERT_TRUE(dm_->platform_fault());
  // Compares the beginning alone, because the text in the parentheses depends on the database.
  EXPECT_EQ(dm_->platform_fault()->rfind("REGISTRO DE ERRORES RRU NO ESCRIBIBLE (", 0), 0u) << *dm_->platform_fault();
  dm_->RRU.MENSAJE = "ERROR ORDEN NO ENCONTRADA PARA CONSECUTIVO X";
  dm_->append(File::RRU);
  // Once the fault is set, a further line reaches neither the callback nor the count.
  EXPECT_EQ(seen, std::vector<std::string>{"PRIMERA"});
  EXPECT_EQ(dm_->error_log_lines(), 0);
}

TEST_F(DataModuleTest, TextThatWindows1252CannotHoldIsNotChangedInTheDatabase) {
  db_.sql("INSERT INTO BCO (BANCO, DESCRIPCION) VALUES ('07', 'Banco Ωmega')");
  dm_->clear(File::BCO);
  dm_->BCO.BANCO = "07";
  ASSERT_EQ(dm_->fetch(File::BCO), 0);
  // Windows-1252 has no Ω, so the buffer shows a question mark in its place. The stored text is
  // read again below to show that fetching did not write the substitute back.
  EXPECT_EQ(dm_->BCO.DESCRIPCION.str(), "Banco ?mega");
  auto c = db_.connect();
  auto st = c->prepare("SELECT DESCRIPCION FROM BCO WHERE BANCO = '07'");
  ASSERT_EQ(st->step(), Step::Row);
  EXPECT_EQ(st->column_text(0), "Banco Ωmega");
}

// A statement keeps its own copy of each text bound to it: the caller's text
// may be gone or changed before the statement runs, and a statement that is
// still running keeps the text it started with.
TEST_F(DataModuleTest, AStatementKeepsTheTextsBoundToIt) {
  auto c = db_.connect();
  auto insert = c->prepare("INSERT INTO BCO (BANCO, DESCRIPCION) VALUES (?, ?)");
  ASSERT_TRUE(insert);
  const std::array<std::array<const char*, 2>, 2> banks = {{{"08", "Banco de los Ocho"}, {"09", "B9"}}};
  for (const auto& [code, description] : banks) {
    std::string bank = code, name = description;
    insert->bind_text(1, bank);
    insert->bind_text(2, name);
    // Overwrites the text in place at the same length, and the next line swaps the other for a
    // longer one. A statement that had kept just a pointer would store x's or y's.
    bank.assign(bank.size(), 'x');
    name = std::string(40, 'y');
    ASSERT_EQ(insert->step(), Step::Done);
    // A statement that has run must be reset before it takes new values.
    insert->reset();
  }
  auto names = c->prepare("SELECT BANCO, DESCRIPCION FROM BCO WHERE BANCO IN ('08', '09') ORDER BY BANCO");
  ASSERT_EQ(names->step(), Step::Row);
  EXPECT_EQ(names->column_text(0) + "|" + names->column_text(1), "08|Banco de los Ocho");
  ASSERT_EQ(names->step(), Step::Row);
  EXPECT_EQ(names->column_text(0) + "|" + names->column_text(1), "09|B9");

  auto lines = c->prepare("SELECT CNSFCT FROM CIGD WHERE CNSCIG = ? ORDER BY CNSFCT");
  lines->bind_text(1, "O'1");
  ASSERT_EQ(lines->step(), Step::Row);
  EXPECT_EQ(lines->column_text(0), "F1");
  lines->bind_text(1, "O");  // refused while the statement runs
  // Had the new key been taken, the row would be F9 of order O instead of F2, the second row of
  // O'1.
  ASSERT_EQ(lines->step(), Step::Row);
  EXPECT_EQ(lines->column_text(0), "F2");
  EXPECT_EQ(lines->step(), Step::Done);
}

}  // namespace
