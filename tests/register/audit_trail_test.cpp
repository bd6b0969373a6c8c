// The audit trail on the command line: `pgw52 cheque show` (a cheque's row,
// every print, its void, its reissue links and a cancel's reversing voucher),
// and `pgw52 errors` with the excerpt a run prints after its closing line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/sample_company.hpp"
#include "register/cheque_listing.hpp"
#include "register/register_company.hpp"

namespace pgw52::test {
namespace {

// The options that say who acts; the tests append them to their own and later look for this user
// in the output.
const std::vector<std::string> kIdentity = {"--user", "tesorero", "--application", "TESORERIA", "--company", "EMP01"};

// Starts each test with two cheques posted and printed on one account, then reads the audit trail
// through the command line and compares it with the rows in the database.
class AuditTrailTest : public RegisterCompany {
 protected:
  void SetUp() override {
    RegisterCompany::SetUp();
    post({"N:OP-0001", "N:OP-0003"});  // cheques 1001 and 1002 of 01-CENTRO-110-22
  }
  // `pgw52 cheque ACTION --db DB args...`
  e2e::Outcome cheque(const std::string& action, std::vector<std::string> args) const {
    // The command words go in front of the caller's options, so a test passes only what differs.
    args.insert(args.begin(), {"cheque", action, "--db", db_.target()});
    return e2e::run_pgw52(args);
  }
  e2e::Outcome show(const std::string& number, const std::string& format = "table") const {
    return cheque(
        "show", {"--bank", "01", "--branch", "CENTRO", "--account", "110-22", "--number", number, "--format", format});
  }
  // The ordered JSON type keeps keys as they were printed, which the key order check needs. The
  // status is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value; text that is not JSON then makes parse throw.
  nlohmann::ordered_json shown(const std::string& number) const {
    const e2e::Outcome o = show(number, "json");
    EXPECT_EQ(o.status, 0) << o.err;
    return nlohmann::ordered_json::parse(o.out);
  }
  // A run of these orders that posts nothing: each is refused with one line in RRU.
  e2e::Outcome refused_run(const std::vector<std::string>& orders) const {
    std::vector<std::string> args{"--mode", "post", "--destination", "MetaFile", "--tmpfile", base("otra")};
    args.insert(args.end(), orders.begin(), orders.end());
    return run(args);
  }
};

TEST_F(AuditTrailTest, ShowGivesEveryPrintTheVoidTheReissueLinksAndTheReversal) {
  // The void with reissue takes the account's next number. SetUp used 1001 and 1002, so the new
  // cheque is 1003.
  std::vector<std::string> reissue{"--reissue", "--reason",      "atasco de papel", "--bank",    "01",
                                   "--branch",  "CENTRO",        "--account",       "110-22",    "--number",
                                   "1001",      "--destination", "MetaFile",        "--tmpfile", base("re")};
  reissue.insert(reissue.end(), kIdentity.begin(), kIdentity.end());
  const e2e::Outcome reissued = cheque("void", reissue);
  ASSERT_EQ(reissued.status, 0) << reissued.err;
  // A second print of the new cheque, and a cancelled payment's reversing voucher.
  std::vector<std::string> reprint{"--destination", "MetaFile", "--tmpfile", base("re2"), "N:OP-0001"};
  reprint.insert(reprint.end(), kIdentity.begin(), kIdentity.end());
  ASSERT_EQ(command("reprint", reprint).status, 0);
  // The cancelled state is written straight into the row, so this test depends only on what show
  // reads, and voucher 9 is a value that no posting here produces.
  db_.sql("UPDATE CHQ SET ESTADO = 'anulado', MOTIVO = 'pago duplicado', ANULADO_POR = 'auditor', "
          "MOMENTO_ANULA = '2027-01-04T09:00:00', CBTE_REVERSA = '9' WHERE N_CHEQUE = 1002");

  const nlohmann::ordered_json old = shown("1001");
  std::vector<std::string> keys;
  // The keys are compared as a list, so a renamed, added or moved key fails the test;
  // prints_detail must come last.
  for (auto it = old.begin(); it != old.end(); ++it) keys.push_back(it.key());
  std::vector<std::string> expected_keys = kChequeKeys;
  expected_keys.emplace_back("prints_detail");
  EXPECT_EQ(keys, expected_keys);
  EXPECT_EQ(old.at("state"), "anulado");
  EXPECT_EQ(old.at("void_reason"), "atasco de papel");
  EXPECT_EQ(old.at("voided_by"), "tesorero");
  EXPECT_EQ(old.at("voided_at"), value("SELECT MOMENTO_ANULA FROM CHQ WHERE N_CHEQUE = 1001"));
  // Who really acted: the login or database role behind the typed user.
  const std::string identity = value("SELECT ANULA_IDENTIDAD FROM CHQ WHERE N_CHEQUE = 1001");
  // Without this check, two blank identities would pass the comparison below.
  EXPECT_FALSE(identity.empty());
  EXPECT_EQ(old.at("voided_identity"), identity);
  EXPECT_EQ(old.at("reissued_as"), "1003");
  const std::string posting_run = value("SELECT CORRIDA FROM CHQ WHERE N_CHEQUE = 1001");
  // The whole array is compared, so 1001 must have exactly one print, made by the run that posted
  // it; the void and the reissue add none to the old cheque.
  EXPECT_EQ(old.at("prints_detail"),
            nlohmann::ordered_json::parse(
                R"([{"run": ")" + posting_run + R"(", "user": "tesorero", "identity": ")" + identity + R"(", "at": ")" +
                value("SELECT MOMENTO FROM CHQIMP WHERE N_CHEQUE = 1001") + R"(", "destination": "MetaFile"}])"));

  const nlohmann::ordered_json fresh = shown("01003");  // leading zeros name the same number
  EXPECT_EQ(fresh.at("number"), "1003");
  EXPECT_EQ(fresh.at("reissue_of"), "1001");
  EXPECT_EQ(fresh.at("prints"), 2);
  ASSERT_EQ(fresh.at("prints_detail").size(), 2u);
  // The run id settles the order when two prints carry the same time.
  const Rows prints = rows("SELECT CORRIDA FROM CHQIMP WHERE N_CHEQUE = 1003 ORDER BY MOMENTO, CORRIDA");
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(fresh.at("prints_detail")[i].at("run"), prints[i][0]);
  EXPECT_NE(fresh.at("prints_detail")[0].at("run"), fresh.at("prints_detail")[1].at("run"));
  EXPECT_EQ(shown("1002").at("reversal_voucher"), "9");

  // For people: the labelled lines, then one line per print between rules.
  const e2e::Outcome table = show("1001");
  ASSERT_EQ(table.status, 0) << table.err;
  // Labels are padded so that values start in column 19: "Estado:" takes 7 characters and 11
  // blanks, "Reemplazado por:" takes 16 and 2.
  for (const std::string& line : std::vector<std::string>{
           "Estado:           anulado\n", "Reemplazado por:  1003\n", "Motivo:           atasco de papel\n",
           "Anulado por:      tesorero\n", "Corrida:          " + posting_run + "\n"})
    EXPECT_NE(table.out.find(line), std::string::npos) << line << table.out;
  const std::vector<std::string> lines = e2e::lines_of(table.out);
  ASSERT_GE(lines.size(), 4u);
  // Counted from the end, because the number of labelled lines above may vary: titles, rule, the
  // single print, rule.
  EXPECT_EQ(lines[lines.size() - 4].rfind("Impreso el", 0), 0u) << table.out;
  // A time such as 2027-01-04T09:00:00 has 19 characters; with two blanks after it the user starts
  // at offset 21.
  EXPECT_EQ(lines[lines.size() - 2].find("tesorero  " + identity), 21u) << table.out;
  EXPECT_NE(lines[lines.size() - 2].find("  MetaFile  " + posting_run), std::string::npos) << table.out;
  EXPECT_NE(show("1002").out.find("Reversión:        9\n"), std::string::npos);
}

TEST_F(AuditTrailTest, ShowRefusesANumberNotInTheRegisterOrNotDecimal) {
  // A well formed number that is not registered ends with 1, a badly written one with 2; both
  // leave standard output empty.
  const e2e::Outcome missing = show("1009");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "pgw52: el cheque 1009 de la cuenta 01-CENTRO-110-22 no está en el registro\n");
  EXPECT_EQ(missing.out, "");
  // Several of these would name a real cheque if read loosely: 0x3E9 is 1001 in hexadecimal, and
  // +1001 or 1_001 differ only by a sign or a separator. The last one has 17 digits, one more than
  // the limit.
  for (const std::string spelling : {"0x3E9", "1e3", "+1001", "1_001", "10 01", "0", "", "99999999999999999"}) {
    SCOPED_TRACE(spelling);
    const e2e::Outcome o = show(spelling);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "pgw52: --number: '" + spelling + "' no es un número entero de 1 a 9999999999999999\n");
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(AuditTrailTest, ErrorsListsTheLinesOfARunAndTheRunShowsTenAfterItsClosingLine) {
  // Two different refusals: OP-0001 was already posted by SetUp and OP-9999 does not exist.
  // Refused orders do not make the run itself fail, so the status is 0.
  const e2e::Outcome few = refused_run({"N:OP-0001", "N:OP-9999"});
  ASSERT_EQ(few.status, 0) << few.err;
  const std::string first_run = value("SELECT CORRIDA FROM RRU ORDER BY ID DESC LIMIT 1");
  const std::vector<std::string> err = e2e::lines_of(few.err);
  ASSERT_GE(err.size(), 3u) << few.err;
  // With only two errors the closing line is third from the end and no line about further errors
  // follows.
  EXPECT_TRUE(err[err.size() - 3].ends_with("errores en el registro RRU: 2")) << few.err;
  EXPECT_EQ(err[err.size() - 2], "pgw52:   N:OP-0001: ERROR ORDEN OP-0001 YA CONTABILIZADA");
  EXPECT_EQ(err[err.size() - 1], "pgw52:   N:OP-9999: ERROR ORDEN NO ENCONTRADA PARA CONSECUTIVO OP-9999");

  // Twelve refused orders: ten lines, then the command that lists them all.
  std::vector<std::string> many;
  // Gives OP-9910 to OP-9921, in the order the excerpt must keep.
  for (int i = 0; i < 12; ++i) many.push_back("N:OP-99" + std::to_string(10 + i));
  const e2e::Outcome more = refused_run(many);
  ASSERT_EQ(more.status, 0) << more.err;
  const std::string last_run = value("SELECT CORRIDA FROM RRU ORDER BY ID DESC LIMIT 1");
  // Each run must have its own id, or the listings by run below would prove nothing.
  ASSERT_NE(last_run, first_run);
  const std::vector<std::string> tail = e2e::lines_of(more.err);
  ASSERT_GE(tail.size(), 12u) << more.err;
  // Twelve lines from the end: the closing line, ten errors, and the pointer to the remaining two.
  // The excerpt therefore ends at OP-9919.
  EXPECT_TRUE(tail[tail.size() - 12].ends_with("errores en el registro RRU: 12")) << more.err;
  EXPECT_EQ(tail[tail.size() - 11], "pgw52:   N:OP-9910: ERROR ORDEN NO ENCONTRADA PARA CONSECUTIVO OP-9910");
  EXPECT_EQ(tail[tail.size() - 2], "pgw52:   N:OP-9919: ERROR ORDEN NO ENCONTRADA PARA CONSECUTIVO OP-9919");
  EXPECT_EQ(tail.back(), "pgw52: 2 líneas más; todas con: pgw52 errors --run " + last_run);

  // By default the last run, in JSON every line with its run, user, time and order.
  const e2e::Outcome last = command("errors", {"--format", "json"});
  ASSERT_EQ(last.status, 0) << last.err;
  const nlohmann::ordered_json lines = nlohmann::ordered_json::parse(last.out);
  ASSERT_EQ(lines.size(), 12u);
  // Index 11 is the twelfth order, OP-9921, which the excerpt left out; time and identity are read
  // from its own row.
  EXPECT_EQ(lines[11],
            nlohmann::ordered_json::parse(R"({"run": ")" + last_run + R"(", "user": "tesorero", "identity": ")" +
                                          value("SELECT IDENTIDAD FROM RRU WHERE CNS = 'OP-9921'") + R"(", "at": ")" +
                                          value("SELECT MOMENTO FROM RRU WHERE CNS = 'OP-9921'") +
                                          R"(", "kind": "N", "cns": "OP-9921",
                               "message": "ERROR ORDEN NO ENCONTRADA PARA CONSECUTIVO OP-9921"})"));
  // Asking for the last run by name gives the same bytes as giving no run at all.
  EXPECT_EQ(command("errors", {"--last", "--format", "json"}).out, last.out);

  // An earlier run by its id, for people.
  const e2e::Outcome earlier = command("errors", {"--run", first_run});
  ASSERT_EQ(earlier.status, 0) << earlier.err;
  const std::vector<std::string> table = e2e::lines_of(earlier.out);
  ASSERT_EQ(table.size(), 6u) << earlier.out;  // the run, titles, rule, two lines, rule
  EXPECT_EQ(table[0], "Corrida " + first_run + ": 2 líneas en el registro de errores RRU");
  EXPECT_TRUE(table[3].ends_with("tesorero  N:OP-0001  ERROR ORDEN OP-0001 YA CONTABILIZADA")) << table[3];
  EXPECT_TRUE(table[4].ends_with("tesorero  N:OP-9999  ERROR ORDEN NO ENCONTRADA PARA CONSECUTIVO OP-9999"))
      << table[4];
}

}  // namespace
}  // namespace pgw52::test
