// The application's own tables read and written as plain rows: UTF-8 texts
// and whole numbers, column by column in the order of the table's list.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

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
  EXPECT_EQ(error, "la columna N_CHEQUE de la tabla CHQIMP no tiene un número");
  EXPECT_TRUE(rows.empty());
}

// The register's amounts are kept as numbers of units; their decimal text,
// as either database gives it back, reads as the cents written.
TEST(PlainRows, ADecimalTextReadsAsItsCentsRoundedHalfAwayFromZero) {
  const std::pair<const char*, std::int64_t> good[] = {
      {"1234.56", 123456},
      {"1234.5599999999999", 123456},  // a float's seventeen digits
      {"0.30000000000000004", 30},
      {"1.15", 115},
      {"7", 700},
      {"+7.", 700},
      {"-0.5", -50},
      {"0.005", 1},
      {"-0.005", -1},
      {"0.0049999", 0},
      {"1.2345e3", 123450},
      {"1.0e+15", 100000000000000000},
      {"5.0e-05", 0},
      {"92233720368547758.07", INT64_MAX},
  };
  for (const auto& [text, cents] : good) {
    std::int64_t got = -1;
    EXPECT_TRUE(decimal_cents(text, got)) << text;
    EXPECT_EQ(got, cents) << text;
  }
  for (const char* text :
       {"", "-", ".", "1e", "1e+", "1.2.3", "12 ", "1,5", "NaN", "Infinity", "92233720368547758.08", "1e30"}) {
    std::int64_t got = 0;
    EXPECT_FALSE(decimal_cents(text, got)) << text;
  }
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
