// The schema made from the data dictionary, and brought up to date on a
// database of an older version.
#include <gtest/gtest.h>

#include "data/register_tables.hpp"
#include "services/plain_rows.hpp"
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

// The cheque register as versions that kept it as a packed record made it:
// every column with its SQL type, the key last.
std::string older_register(bool pg) {
  const std::string text = pg ? "TEXT COLLATE \"C\" NOT NULL DEFAULT ''" : "TEXT NOT NULL DEFAULT ''";
  const std::string whole = pg ? "BIGINT NOT NULL DEFAULT 0" : "INTEGER NOT NULL DEFAULT 0";
  const std::string number = pg ? "DOUBLE PRECISION NOT NULL DEFAULT 0" : "REAL NOT NULL DEFAULT 0";
  std::string sql = "CREATE TABLE CHQ (";
  for (const char* c : {"BANCO", "SUCURSAL", "CTA_BCO"}) sql += std::string(c) + " " + text + ", ";
  sql += "N_CHEQUE " + whole + ", ";
  for (const char* c : {"N_CBTE", "TIPO", "CNS", "BENEFICIARIO"}) sql += std::string(c) + " " + text + ", ";
  sql += "VALOR " + number + ", ";
  for (const char* c : {"FECHA", "CORRIDA", "USUARIO", "MOMENTO", "ESTADO", "SALIDA_CHEQUE", "SALIDA_AVISO", "AVISO"})
    sql += std::string(c) + " " + text + ", ";
  for (const char* c : {"CHEQUE_ANTERIOR", "CHEQUE_NUEVO", "IMPRESIONES"}) sql += std::string(c) + " " + whole + ", ";
  for (const char* c : {"MOTIVO", "ANULADO_POR", "MOMENTO_ANULA", "CBTE_REVERSA", "IDENTIDAD", "ANULA_IDENTIDAD"})
    sql += std::string(c) + " " + text + ", ";
  return sql + "PRIMARY KEY (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE))";
}

Rows register_columns(Connection& c) {
  return query_rows(c, c.backend() == Backend::PostgreSQL
                           ? "SELECT upper(column_name), upper(data_type), upper(column_default) FROM "
                             "information_schema.columns WHERE table_name = 'chq' AND table_schema = "
                             "current_schema() ORDER BY ordinal_position"
                           : "SELECT upper(name), upper(type), dflt_value FROM pragma_table_info('CHQ') ORDER BY cid");
}

// A register made before its rows were plain reads as it is, amounts to the
// cent and texts in UTF-8, and takes new rows; init makes the same table.
TEST(Schema, TheRegisterOfAnOlderVersionReadsAsItIsAndInitMakesTheSameTable) {
  TestDatabase db;
  auto c = db.connect();
  const Rows made = register_columns(*c);
  ASSERT_TRUE(c->execute("DROP TABLE CHQ"));
  ASSERT_TRUE(c->execute(older_register(c->backend() == Backend::PostgreSQL)));
  EXPECT_EQ(register_columns(*c), made);
  ASSERT_TRUE(c->execute("INSERT INTO CHQ (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, BENEFICIARIO, VALOR, FECHA, ESTADO, "
                         "IMPRESIONES) VALUES ('01', 'Peñalolén', '110-22', 1001, 'Muñoz Pérez', 1234567.89, "
                         "'2026-12-22', 'emitido', 2)"));
  std::string missing, error;
  EXPECT_TRUE(schema_present(*c, missing)) << missing;

  CHQ_Row written;
  written.BANCO = "01";
  written.SUCURSAL = "Peñalolén";
  written.CTA_BCO = "110-22";
  written.N_CHEQUE = 1002;
  written.VALOR = 29;  // 0.29, a float just below its cents
  written.FECHA = "2026-12-23";
  ASSERT_TRUE(insert_row(*c, written, error)) << error;
  std::vector<CHQ_Row> rows;
  ASSERT_TRUE(select_rows(*c, "ORDER BY N_CHEQUE", {}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].SUCURSAL, "Peñalolén");
  EXPECT_EQ(rows[0].BENEFICIARIO, "Muñoz Pérez");
  EXPECT_EQ(rows[0].VALOR, 123456789);
  EXPECT_EQ(rows[0].FECHA, "2026-12-22");
  EXPECT_EQ(rows[0].IMPRESIONES, 2);
  EXPECT_EQ(rows[1], written);
  // Other programs read the amount as the number of units it always was.
  EXPECT_EQ(query_rows(*c, "SELECT VALOR * 100 FROM CHQ WHERE N_CHEQUE = 1001 AND VALOR = 1234567.89").size(), 1u);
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
