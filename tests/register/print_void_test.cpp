// A run that prints registered cheques again reads each cheque's row in the
// order's own transaction: a void cheque is refused with its line in the run
// error log and never reaches paper, and a notice already in the outbox is
// not made a second time.
#include <gtest/gtest.h>

#include <filesystem>

#include "register/register_company.hpp"

namespace fs = std::filesystem;

namespace pgw52::test {
namespace {

class PrintVoidTest : public RegisterCompany {
 protected:
  Rows states() const {
    return rows("SELECT CNS, ESTADO, SALIDA_CHEQUE, CAST(IMPRESIONES AS TEXT), SALIDA_AVISO FROM CHQ ORDER BY CNS");
  }
  e2e::Outcome reprint(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01"};
    all.insert(all.end(), args.begin(), args.end());
    return command("reprint", all);
  }
  std::size_t messages() const {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(db_.dir().path() / "outbox", ec), end; !ec && it != end; it.increment(ec))
      n += it->path().extension() == ".eml";
    return n;
  }
};

TEST_F(PrintVoidTest, APrintOnlyRunRefusesAVoidChequeAndGoesOn) {
  post({"N:OP-0001", "N:OP-0002"});
  const std::string voided = value("SELECT N_CHEQUE FROM CHQ WHERE CNS = 'OP-0001'");
  const std::string kept = value("SELECT N_CHEQUE FROM CHQ WHERE CNS = 'OP-0002'");
  const e2e::Outcome v =
      e2e::run_pgw52({"cheque",    "void",      "--db",      db_.target(), "--user",   "tesorero", "--application",
                      "TESORERIA", "--company", "EMP01",     "--reason",   "robado",   "--bank",   "01",
                      "--branch",  "CENTRO",    "--account", "110-22",     "--number", voided});
  ASSERT_EQ(v.status, 0) << v.err;

  const e2e::Outcome o = run({"--mode", "print", "--destination", "MetaFile", "--tmpfile", base("p"), "--summary", "-",
                              "N:OP-0001", "N:OP-0002"});
  EXPECT_NE(o.status, 3) << o.err;
  EXPECT_EQ(rows("SELECT CNS, MENSAJE FROM RRU WHERE CORRIDA <> ''"),
            (Rows{{"OP-0001", "ERROR ORDEN OP-0001 CHEQUE " + voided + " ANULADO: NO SE IMPRIME"}}));
  // Only the sound order reached paper, and only its print is recorded.
  EXPECT_EQ(o.out.find("\"cheque\": \"" + voided + "\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"cheque\": \"" + kept + "\""), std::string::npos) << o.out;
  EXPECT_EQ(states(), (Rows{{"OP-0001", "anulado", "impreso", "1", ""}, {"OP-0002", "emitido", "impreso", "2", ""}}));
  EXPECT_EQ(rows("SELECT N_CHEQUE, COUNT(*) FROM CHQIMP GROUP BY N_CHEQUE ORDER BY N_CHEQUE"),
            (Rows{{voided, "1"}, {kept, "2"}}));
  EXPECT_TRUE(fs::exists(base("p") + "001.wmf"));
  EXPECT_FALSE(fs::exists(base("p") + "002.wmf"));
}

TEST_F(PrintVoidTest, AReprintByEmailMakesANoticeOnlyWhereNoneWasMade) {
  const e2e::Outcome posted =
      run({"--mode", "post", "--destination", "Email", "--tmpfile", base(), "N:OP-0001", "N:OP-0002"});
  ASSERT_EQ(posted.status, 0) << posted.err;
  ASSERT_EQ(messages(), 2u);
  // As a run killed before it filed the first notice leaves them: both checks
  // to print again, the first notice still to be made.
  const std::string lost = value("SELECT AVISO FROM CHQ WHERE CNS = 'OP-0001'");
  fs::remove(lost);
  db_.sql("UPDATE CHQ SET SALIDA_CHEQUE = 'pendiente'");
  db_.sql("UPDATE CHQ SET SALIDA_AVISO = 'pendiente', AVISO = '' WHERE CNS = 'OP-0001'");
  const std::string filed = value("SELECT AVISO FROM CHQ WHERE CNS = 'OP-0002'");

  const e2e::Outcome o = reprint({"--pending", "--destination", "Email", "--tmpfile", base("re")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(messages(), 2u);  // one new notice, for OP-0001 only
  EXPECT_EQ(states(), (Rows{{"OP-0001", "emitido", "impreso", "2", "en bandeja"},
                            {"OP-0002", "emitido", "impreso", "2", "en bandeja"}}));
  EXPECT_TRUE(fs::is_regular_file(value("SELECT AVISO FROM CHQ WHERE CNS = 'OP-0001'")));
  EXPECT_EQ(value("SELECT AVISO FROM CHQ WHERE CNS = 'OP-0002'"), filed);
}

}  // namespace
}  // namespace pgw52::test
