// Who acts: the access rights bind the identity the platform authenticated
// (the operating-system login on SQLite, the session's role on PostgreSQL),
// through the table IDENT. The commands act as a clerk: on PostgreSQL a role
// of its own made in the test server, on SQLite the login running the tests.
#include <gtest/gtest.h>

#include <filesystem>

#include "register/register_company.hpp"
#include "services/identity.hpp"
#include "support/files.hpp"

namespace pgw52::test {
namespace {

// Runs each command as a clerk whose identity the test knows, and checks that the register records
// this identity beside the user it acts for. SetUp chooses the clerk's database target and
// identity by platform, and the helpers build complete command lines that go through as_clerk. An
// empty user leaves --user out, so the command has to find the user from IDENT.
class IdentityTest : public RegisterCompany {
 protected:
  void SetUp() override {
    RegisterCompany::SetUp();
    if (db_.postgres()) {
      // The clerk's own role, allowed the tables as a deployment would allow them.
      const std::string& t = db_.target();
      // The role is named after the database, the text between the last slash and the question
      // mark: a target ending in "/abc?x=1" gives clerk_abc. Without a question mark the name runs
      // to the end. PostgreSQL roles belong to the whole server, so a fixed name would collide
      // between test databases.
      role_ = "clerk_" + t.substr(t.rfind('/') + 1, t.find('?', t.rfind('/')) - t.rfind('/') - 1);
      // The grant on all tables reaches only tables that exist by now, so it has to follow the
      // base SetUp. The role is written unquoted, which PostgreSQL folds to lower case; me_
      // matches it only if the database name is lower case.
      db_.sql("CREATE ROLE " + role_ + " LOGIN; GRANT ALL ON ALL TABLES IN SCHEMA public TO " + role_ +
              "; GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO " + role_);
      const auto at = t.find('@'), scheme = t.find("://") + 3;
      // Replaces what stands between "://" and the first @ with the clerk's role and keeps the
      // host, the database and the options. A target without @ would make substr throw.
      clerk_db_ = t.substr(0, scheme) + role_ + t.substr(at);
      me_ = role_;
    } else {
      // SQLite has no roles, so the clerk opens the same database and is known by the
      // operating-system login.
      clerk_db_ = db_.target();
      me_ = os_login();
    }
    post({"N:OP-0001"});  // cheque 1001 of 01-CENTRO-110-22, by the typed user while IDENT is empty
  }
  // role_ stays empty on SQLite, where there is nothing to drop. On PostgreSQL DROP OWNED must
  // come first, because DROP ROLE fails while the role still holds privileges.
  void TearDown() override {
    if (role_.empty()) return;
    db_.sql("DROP OWNED BY " + role_);
    db_.sql("DROP ROLE " + role_);
  }
  // `pgw52 WORDS... --db CLERK args...` as the clerk.
  e2e::Outcome as_clerk(std::vector<std::string> words, const std::vector<std::string>& args) const {
    words.insert(words.end(), {"--db", clerk_db_});
    words.insert(words.end(), args.begin(), args.end());
    return e2e::run_pgw52(words);
  }
  e2e::Outcome void_cheque(const std::string& action, const std::string& user, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--application", "TESORERIA", "--company", "EMP01",    "--reason",
                                  "atasco",        "--bank",    "01",        "--branch", "CENTRO",
                                  "--account",     "110-22",    "--number",  "1001"};
    if (!user.empty()) args.insert(args.end(), {"--user", user});
    args.insert(args.end(), more.begin(), more.end());
    return as_clerk({"cheque", action}, args);
  }
  e2e::Outcome print_run(const std::string& command, const std::string& user, const std::string& order,
                         const std::string& output, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--application", "TESORERIA", "--company", "EMP01",
                                  "--destination", "MetaFile",  "--tmpfile", base(output)};
    // The options go in before the order, which is pushed last as the positional argument.
    if (!user.empty()) args.insert(args.end(), {"--user", user});
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(order);
    return as_clerk({command}, args);
  }
  // The bank's file saying it paid cheque 1001 as issued, imported as `user`.
  e2e::Outcome import_paid(const std::string& user) {
    const std::string file = base("pagados.csv");
    // Date and amount fit the cheque as issued, so an import let through would mark it paid and
    // show up in everything().
    pgw52::test::write_file(file, "cheque_number,paid_date,amount\n1001,2026-12-28,1900000.00\n");
    std::vector<std::string> args{"--application", "TESORERIA", "--company", "EMP01",  "--bank", "01",
                                  "--branch",      "CENTRO",    "--account", "110-22", file};
    // --user goes to the front so that the file stays the last argument.
    if (!user.empty()) args.insert(args.begin(), {"--user", user});
    return as_clerk({"paid-import"}, args);
  }
  // The clerk itself runs the grant, so the right that is checked is the clerk's and not that of
  // the database's owner.
  e2e::Outcome grant(const std::string& identity, const std::string& user) {
    return as_clerk({"users", "grant"}, {"--identity", identity, "--user", user});
  }
  // Everything a refused command must leave as it was.
  Rows everything() const {
    Rows all = rows("SELECT N_CHEQUE, ESTADO, IMPRESIONES, ANULADO_POR, ANULA_IDENTIDAD FROM CHQ ORDER BY N_CHEQUE");
    // Each query yields a single row; at(0) throws if one yields none, for instance when bank 01
    // is missing from BCT.
    for (const char* sql : {"SELECT COUNT(*) FROM MCH", "SELECT COUNT(*) FROM RRU", "SELECT COUNT(*) FROM CHQIMP",
                            "SELECT SUM(CONTABILIZADO) FROM CIG", "SELECT CHEQUE FROM BCT WHERE BANCO = '01'",
                            "SELECT COUNT(*) FROM CHQPAG"})
      all.push_back(rows(sql).at(0));
    return all;
  }

  // me_ is the value expected in the identity columns for whatever the clerk runs.
  std::string role_, clerk_db_, me_;
};

TEST_F(IdentityTest, WhileTheTableIsEmptyTheTypedUserIsTrustedAndTheCommandsSaySo) {
  const std::string notice = "la base de datos no restringe los usuarios: ";
  const e2e::Outcome list = as_clerk({"users", "list"}, {});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.err.find(notice), std::string::npos) << list.err;
  EXPECT_EQ(list.out, "");
  // Runs on the database's own target, not the clerk's. init prints the notice on standard output,
  // while users list and cheque void print it on standard error.
  const e2e::Outcome init = e2e::run_pgw52({"init", "--db", db_.target()});
  EXPECT_EQ(init.status, 0) << init.err;
  EXPECT_NE(init.out.find(notice), std::string::npos) << init.out;
  // The cheque posted in SetUp records the typed user and the identity that ran it.
  EXPECT_EQ(rows("SELECT USUARIO, IDENTIDAD FROM CHQ"),
            (Rows{{"tesorero", db_.postgres() ? value("SELECT session_user") : me_}}));
  const e2e::Outcome o = void_cheque("void", "tesorero", {"--verbose"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find(notice), std::string::npos) << o.err;
  EXPECT_EQ(rows("SELECT ANULADO_POR, ANULA_IDENTIDAD FROM CHQ"), (Rows{{"tesorero", me_}}));
}

TEST_F(IdentityTest, AnIdentityThatMayNotActAsTheUserIsRefusedAndNothingChanges) {
  // The first grant needs no right; from then on the table restricts the users.
  const e2e::Outcome g = grant(me_, "cajero");
  ASSERT_EQ(g.status, 0) << g.err;
  // The user tesorero is now in the table under another identity, so the refusal depends on the
  // pair and not on an unknown user.
  db_.sql("INSERT INTO IDENT (IDENTIDAD, USUARIO) VALUES ('otra', 'tesorero')");
  // One snapshot serves all the cases, since each refused command must leave the same state to the
  // next.
  const Rows before = everything();
  const std::string refusal = "la identidad " + me_ + " no puede actuar como el usuario tesorero";
  // The commands are held as functions so that each runs inside the loop, under its own trace and
  // just before its own checks.
  struct Case {
    const char* what;
    std::function<e2e::Outcome()> command;
  } cases[] = {
      {"run",
       [&] {
         // OP-0002 has not been posted, so a run that got through would change the counts.
         return print_run("run", "tesorero", "N:OP-0002", "run", {"--mode", "post"});
       }},
      {"reprint", [&] { return print_run("reprint", "tesorero", "N:OP-0001", "re"); }},
      {"cheque void", [&] { return void_cheque("void", "tesorero"); }},
      {"cheque void --reissue", [&] { return void_cheque("void", "tesorero", {"--reissue"}); }},
      {"cheque cancel", [&] { return void_cheque("cancel", "tesorero"); }},
      {"paid-import", [&] { return import_paid("tesorero"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::Outcome o = c.command();
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(refusal), std::string::npos) << o.err;
    EXPECT_EQ(everything(), before);
  }
  // The refusal comes before any printing: not even the first page's file exists.
  EXPECT_FALSE(std::filesystem::exists(base("run") + "001.wmf"));
  EXPECT_FALSE(std::filesystem::exists(base("re") + "001.wmf"));
}

TEST_F(IdentityTest, AMappedIdentityActsAndBothNamesLandInTheErrorLogAndTheRegister) {
  ASSERT_EQ(grant(me_, "tesorero").status, 0);
  // --user left out: the identity may act as one user only.
  const e2e::Outcome again = print_run("run", "", "N:OP-0001", "again", {"--mode", "post", "--verbose"});
  // Posting OP-0001 a second time still ends with status 0; the complaint goes to RRU, where both
  // names can be read.
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("la identidad " + me_ + " actúa como el usuario tesorero"), std::string::npos) << again.err;
  EXPECT_EQ(rows("SELECT MENSAJE, USUARIO, IDENTIDAD FROM RRU"),
            (Rows{{"ERROR ORDEN OP-0001 YA CONTABILIZADA", "tesorero", me_}}));

  const e2e::Outcome reissue =
      void_cheque("void", "", {"--reissue", "--destination", "MetaFile", "--tmpfile", base("n")});
  ASSERT_EQ(reissue.status, 0) << reissue.err;
  // The voided cheque keeps the identity that issued it in SetUp and gains the clerk's as the one
  // that voided it; its replacement 1002 carries the clerk's from the start.
  EXPECT_EQ(rows("SELECT N_CHEQUE, USUARIO, IDENTIDAD, ANULADO_POR, ANULA_IDENTIDAD FROM CHQ ORDER BY N_CHEQUE"),
            (Rows{{"1001", "tesorero", db_.postgres() ? value("SELECT session_user") : me_, "tesorero", me_},
                  {"1002", "tesorero", me_, "", ""}}));
  EXPECT_EQ(rows("SELECT USUARIO, IDENTIDAD FROM CHQIMP WHERE N_CHEQUE = 1002"), (Rows{{"tesorero", me_}}));

  const e2e::Outcome exported = as_clerk({"positive-pay"}, {"--bank", "01", "--branch", "CENTRO", "--account", "110-22",
                                                            "--new", "--output", base("pp.csv")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // The export is given no user and the identity alone is checked; DISTINCT folds its rows into
  // one.
  EXPECT_EQ(rows("SELECT DISTINCT IDENTIDAD FROM CHQEXP"), (Rows{{me_}}));

  const e2e::Outcome paid = import_paid("");  // 1002 stands for 1001 now: the paid item is an exception
  // Status 1 tells of the exception, yet the exception is stored, with both names.
  EXPECT_EQ(paid.status, 1) << paid.err;
  EXPECT_EQ(rows("SELECT USUARIO, IDENTIDAD FROM CHQEXC"), (Rows{{"tesorero", me_}}));
}

TEST_F(IdentityTest, ManagingTheTableNeedsItsOwnAccessRowAndKeepsTheLastRow) {
  ASSERT_EQ(grant(me_, "tesorero").status, 0);
  // The first grant was free because IDENT was empty. This one needs the access row, which the
  // clerk's user tesorero does not have yet.
  const e2e::Outcome refused = grant(me_, "cajero");
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("la identidad " + me_ + " no tiene acceso al proceso PGW52USUARIOS"), std::string::npos)
      << refused.err;
  EXPECT_EQ(rows("SELECT IDENTIDAD, USUARIO FROM IDENT"), (Rows{{me_, "tesorero"}}));

  // The access row belongs to the user, so the clerk gains the right by acting as tesorero.
  db_.sql("INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('tesorero', 'TESORERIA', 'PGW52USUARIOS')");
  ASSERT_EQ(grant(me_, "cajero").status, 0);
  const e2e::Outcome list = as_clerk({"users", "list"}, {});
  EXPECT_EQ(list.status, 0) << list.err;
  // The user column starts two spaces after the identity, which is padded to at least 9: a name of
  // 5 characters gets 9 - 5 + 2 = 6 spaces, one of 12 gets 2.
  EXPECT_NE(list.out.find(me_ + std::string(me_.size() < 9 ? 9 - me_.size() + 2 : 2, ' ') + "cajero\n"),
            std::string::npos)
      << list.out;
  // With two users, the one acting must be named.
  const e2e::Outcome unnamed = void_cheque("void", "");
  // Leaving the user open is status 2, unlike the status 1 of a refused right. The message names
  // cajero first although tesorero was granted first.
  EXPECT_EQ(unnamed.status, 2) << unnamed.err;
  EXPECT_NE(unnamed.err.find("la identidad " + me_ + " puede actuar como cajero, tesorero: diga cuál con --user"),
            std::string::npos)
      << unnamed.err;

  const e2e::Outcome revoke = as_clerk({"users", "revoke"}, {"--identity", me_, "--user", "cajero"});
  EXPECT_EQ(revoke.status, 0) << revoke.err;
  // With cajero gone the clerk acts as tesorero, who holds the right, so the refusal is about the
  // last row alone. An empty table would again trust whatever user is typed.
  const e2e::Outcome last = as_clerk({"users", "revoke"}, {"--identity", me_, "--user", "tesorero"});
  EXPECT_EQ(last.status, 1) << last.err;
  EXPECT_NE(last.err.find("no se quita la última fila"), std::string::npos) << last.err;
  EXPECT_EQ(rows("SELECT IDENTIDAD, USUARIO FROM IDENT"), (Rows{{me_, "tesorero"}}));
}

}  // namespace
}  // namespace pgw52::test
