// `pgw52 cheques`: the register for programs (JSON with exactly its keys,
// CSV with a header line of the same keys) and for people (an aligned table
// with totals), and its filters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/sample_company.hpp"
#include "register/cheque_listing.hpp"
#include "register/register_company.hpp"

namespace pgw52::test {
namespace {

// The order counts as well as the names: the JSON test compares each object's key sequence with
// this vector, and the CSV test joins it into the expected header. A key added to or moved in the
// command's output must be added or moved here too.
const std::vector<std::string> kKeys = {
    "bank",        "branch",     "account",     "number",    "voucher",         "kind",          "order",
    "payee",       "amount",     "date",        "state",     "check_output",    "notice_output", "reissue_of",
    "reissued_as", "prints",     "void_reason", "voided_by", "voided_identity", "voided_at",     "reversal_voucher",
    "paid_date",   "paid_amount"};

class ChequesCommandTest : public RegisterCompany {
 protected:
  // The posting order fixes the numbers that the tests use in their SQL: N:OP-0002 takes 5001 and
  // G:GL-0001 takes 5002.
  void SetUp() override {
    RegisterCompany::SetUp();
    post({"N:OP-0001", "N:OP-0002", "G:GL-0001"});  // 1001 of 01, 5001 and 5002 of 02
  }
  // ordered_json keeps the keys as they stand in the text; plain nlohmann::json would sort them by
  // name and hide a wrong order. A bad exit status is only recorded, so parse still runs and
  // throws if the output is no JSON.
  nlohmann::ordered_json listing(std::vector<std::string> args) const {
    args.insert(args.end(), {"--format", "json"});
    const e2e::Outcome o = command("cheques", args);
    EXPECT_EQ(o.status, 0) << o.err;
    return nlohmann::ordered_json::parse(o.out);
  }
  // Cheque numbers are JSON strings, so get throws if the command ever writes them as numbers.
  static std::vector<std::string> numbers(const nlohmann::ordered_json& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.at("number").get<std::string>());
    return out;
  }
};

TEST_F(ChequesCommandTest, JsonHoldsOneObjectPerChequeWithExactlyItsKeys) {
  // The SQL sets the columns directly, so one listing shows a replaced cheque (5002) and one with
  // a reversal voucher (5001) beside the untouched 1001.
  db_.sql("UPDATE CHQ SET CHEQUE_NUEVO = 5003, ESTADO = 'anulado', MOTIVO = 'Cheque dañado en la impresora', "
          "ANULADO_POR = 'tesorero', MOMENTO_ANULA = '2026-12-23T10:15:00' WHERE N_CHEQUE = 5002;"
          "UPDATE CHQ SET ESTADO = 'anulado', CBTE_REVERSA = '7' WHERE N_CHEQUE = 5001");
  const nlohmann::ordered_json list = listing({});
  ASSERT_TRUE(list.is_array());
  // The indexes below need three elements, hence an ASSERT that stops here on a shorter list.
  ASSERT_EQ(list.size(), 3u);
  for (const auto& c : list) {
    std::vector<std::string> keys;
    // Iterators are used because a range-for over a JSON object yields its values without their
    // keys.
    for (auto it = c.begin(); it != c.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, kKeys);
  }
  // An unpaid cheque has an empty string as paid_date but null as paid_amount, and prints is a
  // number while the cheque number is text.
  EXPECT_EQ(list[0], nlohmann::ordered_json::parse(R"({"bank": "01", "branch": "CENTRO", "account": "110-22",
      "number": "1001", "voucher": "1", "kind": "N", "order": "OP-0001", "payee": "Ferretería El Tornillo S.A.S.",
      "amount": 1900000.0, "date": "2026-12-22", "state": "emitido", "check_output": "impreso", "notice_output": "",
      "reissue_of": "", "reissued_as": "", "prints": 1, "void_reason": "", "voided_by": "", "voided_identity": "",
      "voided_at": "", "reversal_voucher": "", "paid_date": "", "paid_amount": null})"));
  EXPECT_EQ(list[2].at("kind"), "G");
  EXPECT_EQ(list[2].at("order"), "GL-0001");
  EXPECT_EQ(list[2].at("reissued_as"), "5003");
  EXPECT_EQ(list[2].at("void_reason"), "Cheque dañado en la impresora");
  EXPECT_EQ(list[2].at("voided_by"), "tesorero");
  EXPECT_EQ(list[2].at("voided_at"), "2026-12-23T10:15:00");
  EXPECT_EQ(list[1].at("reversal_voucher"), "7");
  EXPECT_EQ(list[1].at("amount"), 234568.0);
}

TEST_F(ChequesCommandTest, CsvHasAHeaderLineOfTheKeysAndOneLinePerCheque) {
  // Only 1001 belongs to bank 01, so the whole output can be compared as one string.
  const e2e::Outcome o = command("cheques", {"--format", "csv", "--bank", "01"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::string header;
  for (const std::string& k : kKeys) header += (header.empty() ? "" : ",") + k;
  // The row has 23 fields like the header: after the print count 1 come seven empty ones, the null
  // paid amount among them. Amounts carry two decimals and no thousands separators, and lines end
  // in CRLF.
  EXPECT_EQ(o.out, header + "\r\n" +
                       "01,CENTRO,110-22,1001,1,N,OP-0001,Ferretería El Tornillo S.A.S.,1900000.00,2026-12-22,"
                       "emitido,impreso,,,,1,,,,,,,\r\n");
}

TEST_F(ChequesCommandTest, FiltersTakeTheAccountTheDatesAndTheState) {
  // With 5001 voided and 5002 moved to January, the state and date filters can tell the two
  // cheques of bank 02 apart.
  db_.sql("UPDATE CHQ SET ESTADO = 'anulado' WHERE N_CHEQUE = 5001;"
          "UPDATE CHQ SET FECHA = '2027-01-10' WHERE N_CHEQUE = 5002");
  // Filters combine, and both date limits are inclusive: from and to on 2026-12-22 with bank 02
  // still find 5001, while 1001 of the same day drops out by its bank. An account without cheques
  // gives an empty array and status 0.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> numbers;
  } cases[] = {
      {{}, {"1001", "5001", "5002"}},
      {{"--bank", "02"}, {"5001", "5002"}},
      {{"--bank", "02", "--branch", "NORTE", "--account", "220-33"}, {"5001", "5002"}},
      {{"--account", "999"}, {}},
      {{"--state", "anulado"}, {"5001"}},
      {{"--state", "emitido"}, {"1001", "5002"}},
      {{"--from", "2027-01-01"}, {"5002"}},
      {{"--to", "2026-12-31"}, {"1001", "5001"}},
      {{"--from", "2026-12-22", "--to", "2026-12-22", "--bank", "02"}, {"5001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(numbers(listing(c.args)), c.numbers);
  }
}

TEST_F(ChequesCommandTest, TheTableForPeopleIsAlignedWithTotals) {
  db_.sql("UPDATE CHQ SET ESTADO = 'anulado', MOTIVO = 'Extraviado', ANULADO_POR = 'tesorero', "
          "MOMENTO_ANULA = '2026-12-23T10:15:00', CBTE_REVERSA = '7' WHERE N_CHEQUE = 5002");
  const e2e::Outcome o = command("cheques", {});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = e2e::lines_of(o.out);
  ASSERT_EQ(lines.size(), 8u) << o.out;  // titles, rule, three cheques, rule, two totals
  // Every amount ends where the title of its column ends.
  const std::size_t valor = utf8_length(lines[0].substr(0, lines[0].find("Valor") + 5));
  // Widths are counted in characters, since the í of Ferretería takes two bytes in UTF-8 and byte
  // offsets would shift that row. The 5 added above is the length of "Valor", as the 3 below is
  // that of ".00".
  for (std::size_t i = 2; i < 5; ++i) {
    const std::string& l = lines[i];
    const std::size_t point = l.find(".00");
    ASSERT_NE(point, std::string::npos) << l;
    EXPECT_EQ(utf8_length(l.substr(0, point + 3)), valor) << l;
  }
  EXPECT_NE(lines[2].find("1,900,000.00"), std::string::npos) << lines[2];
  // The void's trail closes the line, under its titles.
  const std::string trail = "Motivo      Anulado por  Anulado el           Reversión";
  ASSERT_NE(lines[0].find(trail), std::string::npos) << lines[0];
  // The line's length less the length from "Extraviado" on is the column where the reason starts.
  EXPECT_EQ(utf8_length(lines[4]) - utf8_length(lines[4].substr(lines[4].find("Extraviado"))),
            utf8_length(lines[0].substr(0, lines[0].find(trail))))
      << lines[4];
  EXPECT_TRUE(lines[4].ends_with("Extraviado  tesorero     2026-12-23T10:15:00  7")) << lines[4];
  // 1,900,000 + 234,568 = 2,134,568; the voided 180,000 is counted only in the next line.
  EXPECT_EQ(lines[6], "Emitidos      2   Valor 2,134,568.00");
  EXPECT_EQ(lines[7], "Anulados      1   Valor   180,000.00");
}

TEST_F(ChequesCommandTest, ADatabaseWithoutTheRegisterSaysHowToMakeIt) {
  db_.sql("DROP TABLE CHQ");
  const e2e::Outcome o = command("cheques", {});
  // A missing table ends with status 2 and leaves standard output empty, so a program reading it
  // gets no half listing.
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "pgw52: la base de datos " + db_.target() +
                       " no tiene registro de cheques (falta CHQ); créelo con: "
                       "pgw52 init --db " +
                       db_.target() + "\n");
  EXPECT_EQ(o.out, "");
}

}  // namespace
}  // namespace pgw52::test
