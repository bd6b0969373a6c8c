// The application's own tables read and written as plain rows: UTF-8 texts
// and whole numbers, column by column in the order of the table's list.
#include <gtest/gtest.h>

#include "data/register_tables.hpp"
#include "services/plain_rows.hpp"
#include "support/test_database.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

CHQIMP_Row print_of(std::int64_t number, std::string user) {
  CHQIMP_Row p;
  p.BANCO = "07";
  p.SUCURSAL = "Peñalolén";
  p.CTA_BCO = "1234-5";
  p.N_CHEQUE = number;
  p.CORRIDA = "20270102-1";
  p.USUARIO = std::move(user);
  p.MOMENTO = "2027-01-02T10:00:00";
  p.DESTINO = "Disco";
  p.IDENTIDAD = "tesorería";
  return p;
}

TEST(PlainRows, ARowWrittenReadsBackWholeAndItsTextsAreStoredAsUtf8) {
  TestDatabase db;
  auto c = db.connect();
  std::string error;
  for (const auto& p : {print_of(9000000000001, "muñoz"), print_of(42, "pérez")})
    ASSERT_TRUE(insert_row(*c, p, error)) << error;

  std::vector<CHQIMP_Row> rows;
  ASSERT_TRUE(select_rows(*c, "WHERE SUCURSAL = ? ORDER BY N_CHEQUE", {std::string("Peñalolén")}, rows, error))
      << error;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], print_of(42, "pérez"));
  EXPECT_EQ(rows[1], print_of(9000000000001, "muñoz"));
  // Other programs and queries see the same UTF-8 text.
  EXPECT_EQ(db.value("SELECT IDENTIDAD FROM CHQIMP WHERE N_CHEQUE = 42"), "tesorería");
}

TEST(PlainRows, ANumberColumnWithoutANumberIsRefusedNamingTheTable) {
  TestDatabase db;
  if (db.postgres()) GTEST_SKIP() << "a PostgreSQL number column holds only numbers";
  db.sql("INSERT INTO CHQIMP (BANCO, N_CHEQUE) VALUES ('07', 'mil')");
  auto c = db.connect();
  std::vector<CHQIMP_Row> rows;
  std::string error;
  EXPECT_FALSE(select_rows(*c, "", {}, rows, error));
  EXPECT_EQ(error, "a number column of CHQIMP holds no number");
  EXPECT_TRUE(rows.empty());
}

TEST(PlainRows, ARefusedStatementGivesTheDatabasesMessage) {
  TestDatabase db;
  auto c = db.connect();
  std::vector<CHQIMP_Row> rows;
  std::string error;
  EXPECT_FALSE(select_rows(*c, "WHERE no_such_column = 1", {}, rows, error));
  EXPECT_NE(error.find("no_such_column"), std::string::npos) << error;
}

}  // namespace
