// The schema made from the data dictionary, and brought up to date on a
// database of an older version.
#include <gtest/gtest.h>

#include "services/catalogue.hpp"
#include "services/schema.hpp"
#include "support/test_database.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

TEST(Schema, InitAddsTheMissingColumnsOfAnOlderTableAndItsRowsTakeTheDefaults) {
  TestDatabase db;
  auto c = db.connect();
  const bool pg = c->backend() == Backend::PostgreSQL;
  // The run error log as an older version made it: its text only.
  ASSERT_TRUE(c->execute("DROP TABLE RRU"));
  ASSERT_TRUE(c->execute(std::string("CREATE TABLE RRU (") +
                         (pg ? "ID BIGSERIAL PRIMARY KEY" : "ID INTEGER PRIMARY KEY AUTOINCREMENT") +
                         ", MENSAJE TEXT NOT NULL DEFAULT '')"));
  ASSERT_TRUE(c->execute("INSERT INTO RRU (MENSAJE) VALUES ('ERROR DE UNA CORRIDA ANTERIOR')"));
  std::string missing;
  EXPECT_FALSE(schema_present(*c, missing));
  EXPECT_EQ(missing, "RRU.CORRIDA");

  for (int time = 1; time <= 2; ++time) {  // safe to run again
    SCOPED_TRACE("init " + std::to_string(time));
    std::string error;
    ASSERT_TRUE(create_schema(*c, error)) << error;
    EXPECT_TRUE(schema_present(*c, missing)) << missing;
  }
  auto st = c->prepare("SELECT MENSAJE, CORRIDA, USUARIO, MOMENTO, TIPO, CNS FROM RRU");
  ASSERT_TRUE(st) << c->last_error();
  ASSERT_EQ(st->step(), Step::Row);
  std::vector<std::string> row;
  for (int i = 0; i < 6; ++i) row.push_back(st->column_text(i));
  EXPECT_EQ(row, (std::vector<std::string>{"ERROR DE UNA CORRIDA ANTERIOR", "", "", "", "", ""}));
  EXPECT_EQ(st->step(), Step::Done);
}

TEST(Schema, AnOlderTableOfTheRegisterGainsItsMissingColumn) {
  TestDatabase db;
  auto c = db.connect();
  // The prints of the register as a version before identities made them.
  ASSERT_TRUE(c->execute("DROP TABLE CHQIMP"));
  ASSERT_TRUE(c->execute("CREATE TABLE CHQIMP (BANCO TEXT NOT NULL DEFAULT '', N_CHEQUE BIGINT NOT NULL DEFAULT 0)"));
  ASSERT_TRUE(c->execute("INSERT INTO CHQIMP (BANCO, N_CHEQUE) VALUES ('07', 1001)"));
  std::string missing;
  EXPECT_FALSE(schema_present(*c, missing));
  EXPECT_EQ(missing, "CHQIMP.SUCURSAL");
  std::string error;
  ASSERT_TRUE(create_schema(*c, error)) << error;
  EXPECT_TRUE(schema_present(*c, missing)) << missing;
  EXPECT_EQ(query_rows(*c, "SELECT BANCO, N_CHEQUE, IDENTIDAD, DESTINO FROM CHQIMP"), (Rows{{"07", "1001", "", ""}}));
}

TEST(Schema, AMissingTableIsNamedThoughEveryTableBeforeItIsWhole) {
  TestDatabase db;
  auto c = db.connect();
  const std::string last(all_files().back().table);
  ASSERT_TRUE(c->execute("DROP TABLE " + last));
  std::string missing;
  EXPECT_FALSE(schema_present(*c, missing));
  EXPECT_EQ(missing, last);
}

}  // namespace
