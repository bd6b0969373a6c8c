// Payment notices of "Email" runs of `pgw52 run`, delivered to a mail server
// that the test starts on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>

#include "app/sample_company.hpp"
#include "support/mail_test_server.hpp"
#include "support/wmf_reader.hpp"

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

struct PaidOrder {
  std::string order;  // KIND:CNS
  std::string cns;
  std::vector<std::string> recipients;
  std::string mark;  // a text only this order's check holds (Windows-1252)
};

const std::vector<PaidOrder> kPaid = {
    {"N:OP-0001", "OP-0001", {"pagos@tornillo.example"}, "Tornillo"},
    {"N:OP-0002", "OP-0002", {"tesoreria@papeleria.example", "gerencia@papeleria.example"}, "Papeler"},
    {"N:OP-0003", "OP-0003", {"cuentas@transportes.example"}, "Juan P"},
};

class Pgw52EmailRun : public ::testing::Test {
 protected:
  void SetUp() override {
    company.sql("UPDATE PRO SET EMAIL = 'cuentas@transportes.example' WHERE IDTERCERO = '700500600'");
    config = (company.folder() / "correo.toml").string();
    write_text(config, "[mail]\ntransport = \"smtp\"\n");
  }
  Outcome run(const std::string& destination, const std::string& smtp_url) const {
    std::vector<std::string> args{"--config", config,   "--destination", destination, "--mode",
                                  "post",     "--smtp", smtp_url,        "--tmpfile", company.base()};
    for (const auto& p : kPaid) args.push_back(p.order);
    return company.run(args);
  }
  // The notices that wait in the outbox beside KVT:TMPFILE.
  std::size_t waiting() const {
    std::size_t n = 0;
    const fs::path outbox = company.folder() / "outbox";
    if (fs::is_directory(outbox))
      for (const auto& e : fs::directory_iterator(outbox)) n += e.path().extension() == ".eml";
    return n;
  }
  // Each message in ascending order, for its own order: subject, recipients, and
  // an attachment whose page holds that order's check and no other's.
  void expect_notices(const std::vector<test::ReceivedMail>& mails) const {
    ASSERT_EQ(mails.size(), kPaid.size());
    long previous = 0;
    for (std::size_t i = 0; i < kPaid.size(); ++i) {
      SCOPED_TRACE(kPaid[i].cns);
      const test::ReceivedMail& m = mails[i];
      const std::string voucher = company.scalar("SELECT N_CBTE FROM CIG WHERE CNSCIG = '" + kPaid[i].cns + "'");
      EXPECT_GT(std::stol(voucher), previous);
      previous = std::stol(voucher);
      EXPECT_EQ(m.headers.at("Subject"), "Pago de Facturas con Comprobante No. " + voucher);
      EXPECT_EQ(m.rcpt_to, kPaid[i].recipients);
      EXPECT_EQ(m.mail_from, "tesoreria@empresa.example");
      EXPECT_EQ(m.defects, "");
      const auto wmf = std::find_if(m.attachments.begin(), m.attachments.end(),
                                    [](const auto& a) { return a.first.ends_with(".wmf"); });
      ASSERT_NE(wmf, m.attachments.end());
      const fs::path page = company.folder() / ("recibido_" + std::to_string(i) + ".wmf");
      write_text(page, wmf->second);
      std::string all;
      for (const auto& t : test::read_wmf(page.string()).texts) all += t.text + "\n";
      for (const auto& other : kPaid)
        EXPECT_EQ(all.find(other.mark) != std::string::npos, &other == &kPaid[i]) << other.mark << " in\n" << all;
    }
  }
  // A run against `server`, which takes the connection and then does not
  // answer, with mail.timeout = 1: one wait for the whole run, not one per
  // notice; every notice waits in the outbox with the reason, said once per
  // notice, and the payments stand (exit 0).
  void expect_one_wait(const test::TestSmtpServer& server) const {
    write_text(config, "[mail]\ntransport = \"smtp\"\ntimeout = 1\n");
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = run("Email", server.url());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_GE(took.count(), 1.0);
    EXPECT_LT(took.count(), double(kPaid.size())) << "a wait for every notice";
    EXPECT_EQ(company.scalar("SELECT count(*) FROM CIG WHERE CONTABILIZADO = 1"), "3");
    ASSERT_EQ(waiting(), kPaid.size()) << o.err;
    for (const auto& e : fs::directory_iterator(company.folder() / "outbox"))
      if (e.path().extension() == ".eml") {
        const std::string reason = test::read_file(e.path().string() + ".err");
        EXPECT_NE(reason.find("el servidor de correo no respondió en 1 s (mail.timeout)"), std::string::npos)
            << e.path() << ": " << reason;
      }
    const auto said = lines_of(o.notes());
    ASSERT_EQ(said.size(), kPaid.size()) << o.err;
    for (std::size_t i = 1; i < said.size(); ++i)
      EXPECT_NE(said[i].find("no se intentó"), std::string::npos) << said[i];
  }
  SampleCompany company;
  std::string config;
};

TEST_F(Pgw52EmailRun, DeliversOneNoticePerPaidOrderWithOnlyItsOwnCheck) {
  test::TestSmtpServer server(company.folder() / "inbox");
  const Outcome o = run("Email", server.url());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.notes(), "");
  expect_notices(server.received());
  EXPECT_EQ(waiting(), 0u);
}

TEST_F(Pgw52EmailRun, ServerDownKeepsTheNoticesForOutboxSend) {
  int port = 0;
  {
    test::TestSmtpServer probe(company.folder() / "probe");
    port = probe.port();
  }
  const std::string url = "smtp://127.0.0.1:" + std::to_string(port);
  const Outcome o = run("email", url);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(waiting(), kPaid.size()) << o.err;
  EXPECT_EQ(company.scalar("SELECT count(*) FROM CIG WHERE CONTABILIZADO = 1"), "3") << "payments stay posted";

  test::TestSmtpServer server(company.folder() / "inbox", {.port = port});
  const Outcome send =
      run_pgw52({"outbox", "send", "--outbox", (company.folder() / "outbox").string(), "--smtp", server.url()});
  EXPECT_EQ(send.status, 0) << send.err;
  expect_notices(server.received());
  EXPECT_EQ(waiting(), 0u);
}

TEST_F(Pgw52EmailRun, AServerThatNeverAnswersCostsOneWait) {
  test::TestSmtpServer silent(company.folder() / "silent", {.silent = true});
  expect_one_wait(silent);
}

// The notice whose answer was lost after its data arrives again from `outbox
// send`, exactly as the server had it first: the same Message-ID.
TEST_F(Pgw52EmailRun, ANoticeSentAgainAfterALostAnswerKeepsItsMessageId) {
  test::TestSmtpServer swallowing(company.folder() / "lost", {.swallow = true});
  expect_one_wait(swallowing);
  const auto lost = swallowing.received();
  ASSERT_EQ(lost.size(), 1u);

  test::TestSmtpServer server(company.folder() / "inbox");
  const Outcome send =
      run_pgw52({"outbox", "send", "--outbox", (company.folder() / "outbox").string(), "--smtp", server.url()});
  EXPECT_EQ(send.status, 0) << send.err;
  const auto mails = server.received();
  expect_notices(mails);
  ASSERT_FALSE(mails.empty());
  EXPECT_FALSE(lost[0].headers.at("Message-ID").empty());
  EXPECT_EQ(mails[0].headers.at("Message-ID"), lost[0].headers.at("Message-ID"));
  EXPECT_EQ(mails[0].raw, lost[0].raw);
  for (std::size_t i = 1; i < mails.size(); ++i)
    EXPECT_NE(mails[i].headers.at("Message-ID"), lost[0].headers.at("Message-ID"));
}

TEST_F(Pgw52EmailRun, MetaFileSendsNothing) {
  test::TestSmtpServer server(company.folder() / "inbox");
  const Outcome o = run("MetaFile", server.url());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(company.base() + "001.wmf"));
  EXPECT_TRUE(server.received().empty());
  EXPECT_FALSE(fs::exists(company.folder() / "outbox"));
}

// A supplier's address list longer than its field (255 characters): the
// address that the field cuts is not sent to, and the run says so.
TEST_F(Pgw52EmailRun, AnAddressCutByItsFieldIsDroppedAndSaid) {
  std::vector<std::string> addresses;
  for (int i = 1; i <= 12; ++i)
    addresses.push_back("persona" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "@proveedor.tld");
  // A first address of the length that makes the field end two characters
  // before the end of the ninth one, which would leave "persona09@proveedor.t".
  std::string list = std::string(18, 'x') + "@proveedor.tld";
  for (const std::string& a : addresses) list += ", " + a;
  ASSERT_EQ(list.find("persona09@proveedor.tld") + 21, 255u);
  company.sql("UPDATE PRO SET EMAIL = '" + list + "' WHERE IDTERCERO = '800100200'");
  test::TestSmtpServer server(company.folder() / "inbox");
  const Outcome o = company.run(
      {"--config", config, "--destination", "Email", "--smtp", server.url(), "--tmpfile", company.base(), "N:OP-0001"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto mails = server.received();
  ASSERT_EQ(mails.size(), 1u) << o.err;
  std::vector<std::string> expected{std::string(18, 'x') + "@proveedor.tld"};
  expected.insert(expected.end(), addresses.begin(), addresses.begin() + 8);
  EXPECT_EQ(mails[0].rcpt_to, expected);
  ASSERT_EQ(lines_of(o.notes()).size(), 1u) << o.err;
  EXPECT_NE(o.err.find("la direccion persona09@proveedor.tld no cabe"), std::string::npos) << o.err;
}

// Output in a folder and under a base name with accents, "ñ" and blanks: the
// notice's pages are attached under their own names, written by RFC 2231, and
// the message stays 7-bit.
TEST_F(Pgw52EmailRun, AttachmentNamesWithAccentsTravelByRfc2231) {
  const fs::path folder = company.folder() / "tesorer\xC3\xAD"
                                             "a a\xC3\xB1o";
  fs::create_directories(folder);
  const std::string page = "pagos a\xC3\xB1o_aviso001";
  test::TestSmtpServer server(company.folder() / "inbox");
  const Outcome o = company.run({"--config", config, "--destination", "Email", "--smtp", server.url(), "--tmpfile",
                                 (folder / "pagos a\xC3\xB1o").string(), "N:OP-0001"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto mails = server.received();
  ASSERT_EQ(mails.size(), 1u) << o.err;
  const test::ReceivedMail& m = mails[0];
  EXPECT_EQ(m.defects, "");
  ASSERT_EQ(m.attachments.size(), 2u);
  for (const char* ext : {".wmf", ".pdf"}) {
    SCOPED_TRACE(ext);
    ASSERT_TRUE(m.attachments.count(page + ext));
    EXPECT_EQ(m.attachments.at(page + ext), test::read_file(folder / (page + ext)));
    EXPECT_NE(m.raw.find("filename*=UTF-8''pagos%20a%C3%B1o_aviso001" + std::string(ext)), std::string::npos) << m.raw;
  }
  EXPECT_TRUE(std::all_of(m.raw.begin(), m.raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

}  // namespace
}  // namespace pgw52::e2e
