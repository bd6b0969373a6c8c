#include <gtest/gtest.h>

#include "orders/company_fixture.hpp"

using namespace pgw52;
using namespace pgw52::test;

namespace {

// One amount that no check can carry, written as each database can hold it.
// The text and the blob hold the digits of 90000, which a reader that takes any
// value for a number would pay.
struct BadAmount {
  const char* name;
  const char* sqlite;   // SQL value on SQLite
  const char* pg;       // SQL value on PostgreSQL
  const char* pg_type;  // the column's type there when a number column cannot hold the value
  bool finite;          // a finite number: refused as an order amount only, a detail may hold it
};

const BadAmount kBadAmounts[] = {
    {"negative", "-90000", "-90000", nullptr, true},
    {"zero", "0", "0", nullptr, true},
    {"below one unit", "0.004", "0.004", nullptr, true},
    {"infinity", "9e999", "'Infinity'", nullptr, false},
    {"minus infinity", "-9e999", "'-Infinity'", nullptr, false},
    // SQLite keeps no NaN: an arithmetic NaN is stored as NULL.
    {"NaN", "9e999 - 9e999", "'NaN'", nullptr, false},
    {"10^12", "1e12", "1e12", nullptr, true},
    {"text", "'90000 pesos'", "'90000 pesos'", "TEXT USING VALOR::text", false},
    {"blob", "X'3930303030'", "'90000'", "BYTEA USING convert_to(VALOR::text, 'UTF8')", false},
    {"NULL", "NULL", "NULL", nullptr, false},
};

// Where the bad amount goes, and the order it belongs to.
struct Target {
  const char* table;
  const char* where;
  const char* order;
  const char* cns;
};

const Target kTargets[] = {
    {"CIG", "CNSCIG = 'OP-0002'", "N:OP-0002", "OP-0002"},
    {"CIGD", "CNSCIG = 'OP-0002'", "N:OP-0002", "OP-0002"},
    {"CIGT", "CNSCIGT = 'GL-0001'", "G:GL-0001", "GL-0001"},
    {"CIGD", "CNSCIGT = 'GL-0001' AND CNSFCT = 'F-006'", "G:GL-0001", "GL-0001"},
};

// Stores the amount as a database made by another program could hold it: in
// a column that admits NULL and, on PostgreSQL, of another type where needed.
void store_amount(const TestDatabase& db, const Target& t, const BadAmount& a) {
  const std::string table = t.table;
  if (db.postgres()) {
    db.sql("ALTER TABLE " + table + " ALTER COLUMN VALOR DROP NOT NULL");
    if (a.pg_type) {
      db.sql("ALTER TABLE " + table + " ALTER COLUMN VALOR DROP DEFAULT");
      db.sql("ALTER TABLE " + table + " ALTER COLUMN VALOR TYPE " + a.pg_type);
    }
    db.sql("UPDATE " + table + " SET VALOR = " + a.pg + " WHERE " + t.where);
  } else {
    db.sql("CREATE TABLE COPIA AS SELECT * FROM " + table + "; DROP TABLE " + table + "; ALTER TABLE COPIA RENAME TO " +
           table + ";");
    db.sql("UPDATE " + table + " SET VALOR = " + a.sqlite + " WHERE " + t.where);
  }
}

class CheckAmountTest : public CompanyTest {};

TEST_F(CheckAmountTest, AnAmountNoCheckCanCarryIsRefusedBeforeAnythingIsPostedOrPrinted) {
  for (const Target& t : kTargets) {
    for (const BadAmount& a : kBadAmounts) {
      if (a.finite && std::string_view(t.table) == "CIGD") continue;
      SCOPED_TRACE(std::string(t.table) + " " + t.where + ": " + a.name);
      TestDatabase fresh;
      ASSERT_NO_FATAL_FAILURE(load_company(fresh));
      store_amount(fresh, t, a);
      const std::string line = std::string("ERROR VALOR DE LA ORDEN ") + t.cns + " NO ES VALIDO PARA UN CHEQUE";

      CycleHarness print_only(fresh);
      print_only.run({t.order}, false);
      EXPECT_TRUE(print_only.printed.empty());
      EXPECT_EQ(print_only.error_log(), std::vector<std::string>{line});

      CycleHarness posting(fresh);
      posting.run({t.order}, true);
      EXPECT_TRUE(posting.printed.empty());
      EXPECT_TRUE(posting.posted_dto.empty());  // the posting routine is never called
      EXPECT_EQ(posting.error_log(), (std::vector<std::string>{line, line}));
      EXPECT_EQ(fresh.value("SELECT count(*) FROM MCH"), "0");
      EXPECT_EQ(fresh.value("SELECT count(*) FROM SECUENCIA"), "0");
      EXPECT_EQ(fresh.value("SELECT SUM(CHEQUE) FROM BCT"), "6000");
      EXPECT_EQ(fresh.value("SELECT (SELECT SUM(CONTABILIZADO) FROM CIG) + (SELECT SUM(CONTABILIZADO) FROM CIGT)"),
                "0");
    }
  }
}

TEST_F(CheckAmountTest, TheSmallestAndLargestAmountsACheckCarriesArePrinted) {
  struct Case {
    const char* valor;
    double printed;
    const char* figures;
  } cases[] = {
      {"0.5", 1, "******** 1********"},
      {"999999999999.49", 999999999999, "* 999,999,999,999*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.valor);
    db_.sql(std::string("UPDATE CIG SET VALOR = ") + c.valor + " WHERE CNSCIG = 'OP-0002'");
    CycleHarness h(db_);
    h.run({"N:OP-0002"}, false);
    EXPECT_EQ(h.error_log(), std::vector<std::string>{});
    ASSERT_EQ(h.printed.size(), 1u);
    EXPECT_EQ(h.printed[0].LOC.VALOR, c.printed);
    EXPECT_EQ(h.printed[0].VLRNET, c.figures);
  }
}

}  // namespace
