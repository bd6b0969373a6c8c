/*
 * Runs O_ENVIARMAIL end to end against a scratch outbox and a local SMTP server. A notice page and
 * its PDF are written to disk, the call turns them into a stored message, and the transport and
 * the automatic flag decide whether it is mailed at once or left waiting. The tests compare the
 * returned NoticeResult with the folders, the reported lines and what the server received. The
 * last test uses the split form, where compose, stage_durable, O_ENVIARMAIL and flush_filed run in
 * that order.
 */
#include "services/o_enviarmail.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/mail/outbox.hpp"
#include "platform/mail/outbox_delivery.hpp"
#include "support/mail_test_server.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

using test::read_file;
using test::ScratchDir;
using test::TestSmtpServer;

const std::string kProceso = "PGW52                    ";  // 25 characters

// An outbox, the page of one notice (WMF and PDF) and the lines reported.
struct NoticeFixture {
  // Declared first because wmf and pdf are built from tmp.path, and members are initialised in
  // declaration order.
  ScratchDir tmp;
  MailSettings settings;
  std::vector<std::string> lines;
  // Callers pass only the WMF path, yet both files are expected as attachments, so the PDF must
  // keep the same folder and stem.
  fs::path wmf = tmp.path / "run_aviso001.wmf";
  fs::path pdf = tmp.path / "run_aviso001.pdf";
  // The length 12 is given explicitly because the text holds zero bytes: without it the string
  // would stop after the first 4. With the 3000 filler bytes the page is 3012 long.
  std::string wmf_bytes = std::string("\xD7\xCD\xC6\x9A\0\0.\r\n.x\0", 12) + std::string(3000, '\x01');
  // A line holding a single dot ends the data in SMTP, so this content would cut the message short
  // if it were sent unencoded.
  std::string pdf_bytes = "%PDF-1.4\n.\n%%EOF\n";

  NoticeFixture() {
    settings.outbox = (tmp.path / "outbox").string();
    test::write_file(wmf, wmf_bytes);
    test::write_file(pdf, pdf_bytes);
  }
  // The callback keeps a pointer to this fixture, so the fixture must outlive the service; each
  // reported line is copied out of its string_view.
  MailService service() {
    return MailService(settings, [this](std::string_view l) { lines.emplace_back(l); });
  }
};

TEST(MailO_ENVIARMAIL, SendsTheNoticeWithBothPagesAttached) {
  NoticeFixture f;
  TestSmtpServer server(f.tmp.path / "inbox");
  f.settings.transport = "smtp";
  f.settings.smtp_url = server.url();
  // The company literal is split because the hex escape \xED would take the following 'a' as one
  // more digit. The recipients mix ';' and ',' and carry stray blanks, and must still come out as
  // three bare addresses.
  const NoticeResult r =
      f.service().O_ENVIARMAIL(1,
                               "Compa\xF1\xED"
                               "a Andina S.A.",
                               "ana@prov.test; luis@prov.test ,jefe@otro.test  ", "pagos@empresa.test  ",
                               "Pago de Facturas con Comprobante No. 77-\xD1", f.wmf.string(), kProceso, 0);

  EXPECT_EQ(r.status, NoticeStatus::Sent) << r.reason;
  EXPECT_TRUE(f.lines.empty());
  const auto got = server.received();
  ASSERT_EQ(got.size(), 1u);
  const auto& m = got[0];
  EXPECT_EQ(m.defects, "");
  EXPECT_EQ(m.mail_from, "pagos@empresa.test");
  EXPECT_EQ(m.rcpt_to, (std::vector<std::string>{"ana@prov.test", "luis@prov.test", "jefe@otro.test"}));
  EXPECT_EQ(m.headers.at("From"), "pagos@empresa.test");
  EXPECT_EQ(m.headers.at("To"), "ana@prov.test, luis@prov.test, jefe@otro.test");
  EXPECT_EQ(m.headers.at("Subject"), "Pago de Facturas con Comprobante No. 77-\xC3\x91");
  EXPECT_TRUE(m.headers.contains("Date") && m.headers.contains("Message-ID"));
  EXPECT_NE(m.body.find("Compa\xC3\xB1\xC3\xAD"
                        "a Andina S.A."),
            std::string::npos)
      << m.body;
  EXPECT_EQ(m.attachments,
            (std::map<std::string, std::string>{{"run_aviso001.wmf", f.wmf_bytes}, {"run_aviso001.pdf", f.pdf_bytes}}));
  EXPECT_EQ(m.raw.find('\xF1'), std::string::npos);  // 7-bit headers and encoded parts
  EXPECT_EQ(r.file, fs::path(f.settings.outbox) / "sent" / "00000001.eml");
  EXPECT_TRUE(fs::exists(r.file));
  EXPECT_TRUE(Outbox(f.settings.outbox).pending().empty());
}

TEST(MailO_ENVIARMAIL, KeptForReviewUnlessAutomaticOverSmtp) {
  struct Case {
    const char* transport;
    Byte automatic;
  };
  // These are the three combinations that must wait; smtp with automatic 1 is the one that sends,
  // as the test above shows.
  for (const Case c : {Case{"smtp", 0}, Case{"outbox", 1}, Case{"outbox", 0}}) {
    SCOPED_TRACE(std::string(c.transport) + " automatic " + std::to_string(c.automatic));
    NoticeFixture f;
    TestSmtpServer server(f.tmp.path / "inbox");
    f.settings.transport = c.transport;
    f.settings.smtp_url = server.url();
    const NoticeResult r = f.service().O_ENVIARMAIL(c.automatic, "Empresa", "ana@prov.test", "pagos@empresa.test",
                                                    "Aviso", f.wmf.string());
    EXPECT_EQ(r.status, NoticeStatus::Queued);
    EXPECT_EQ(Outbox(f.settings.outbox).pending(), std::vector<fs::path>{r.file});
    EXPECT_TRUE(server.received().empty());
    EXPECT_TRUE(f.lines.empty());

    std::ostringstream report;  // the user's review ends with `pgw52 outbox send`
    // An explicit send delivers whatever the transport setting says: two of the cases still have
    // "outbox" here, and the message arrives all the same.
    EXPECT_EQ(send_outbox(f.settings, report), 0) << report.str();
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].attachments.size(), 2u);
  }
}

TEST(MailO_ENVIARMAIL, WrongNoticeIsKeptInFailedWithItsReason) {
  struct Case {
    const char* label;
    std::string recipients, sender;
    bool drop_wmf, drop_pdf;
    std::string reason_part;
  };
  const Case cases[] = {
      {"malformed recipient", "ana@prov.test, juan.perez@", "pagos@empresa.test", false, false, "juan.perez@"},
      {"malformed sender", "ana@prov.test", "pagos empresa", false, false, "remitente"},
      {"accented recipient", "mu\xF1oz@prov.test", "pagos@empresa.test", false, false, "mu\xC3\xB1oz@prov.test"},
      {"missing page", "ana@prov.test", "pagos@empresa.test", true, false, "run_aviso001.wmf"},
      {"missing pdf", "ana@prov.test", "pagos@empresa.test", false, true, "run_aviso001.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NoticeFixture f;
    TestSmtpServer server(f.tmp.path / "inbox");
    f.settings.transport = "smtp";
    f.settings.smtp_url = server.url();
    if (c.drop_wmf) fs::remove(f.wmf);
    if (c.drop_pdf) fs::remove(f.pdf);
    const NoticeResult r = f.service().O_ENVIARMAIL(1, "Empresa", c.recipients, c.sender, "Aviso", f.wmf.string());

    // Invalid is settled without a verdict from the server, unlike Refused; the message is still
    // filed in failed/, even when a page to attach is gone.
    EXPECT_EQ(r.status, NoticeStatus::Invalid);
    EXPECT_NE(r.reason.find(c.reason_part), std::string::npos) << r.reason;
    EXPECT_EQ(r.file, fs::path(f.settings.outbox) / "failed" / "00000001.eml");
    EXPECT_TRUE(fs::exists(r.file));
    EXPECT_NE(read_file(reason_path(r.file)).find(c.reason_part), std::string::npos);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_NE(f.lines[0].find(c.reason_part), std::string::npos) << f.lines[0];
    EXPECT_TRUE(Outbox(f.settings.outbox).pending().empty());
    EXPECT_TRUE(server.received().empty());
  }
}

TEST(MailO_ENVIARMAIL, ServerTroubleKeepsTheNotice) {
  struct Case {
    TestSmtpServer::Options server;
    bool up;
    NoticeStatus status;
  };
  // A server that is down or answers 421, a temporary code, leaves the notice waiting; 550 is
  // permanent and ends in failed/.
  const Case cases[] = {
      {{}, false, NoticeStatus::Pending},
      {{.reply = 421}, true, NoticeStatus::Pending},
      {{.reply = 550}, true, NoticeStatus::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.server.reply) + (c.up ? "" : " down"));
    NoticeFixture f;
    TestSmtpServer server(f.tmp.path / "inbox", c.server);
    if (!c.up) server.stop();
    f.settings.transport = "smtp";
    f.settings.smtp_url = server.url();
    const NoticeResult r =
        f.service().O_ENVIARMAIL(1, "Empresa", "ana@prov.test", "pagos@empresa.test", "Aviso", f.wmf.string());
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(fs::exists(r.file)) << r.file;
    EXPECT_FALSE(read_file(reason_path(r.file)).empty());
    // Both sides are booleans, so this checks both directions: refused notices are in failed/ and
    // pending ones are not.
    EXPECT_EQ(r.file.parent_path().filename() == "failed", c.status == NoticeStatus::Refused);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_NE(f.lines[0].find("no enviado"), std::string::npos) << f.lines[0];
  }
}

}  // namespace
// A run's notices are staged a batch at a time and reach the disk together;
// a staged message gone before that pass is not filed, and neither is any
// after it, each saying why, while the ones before are filed in order.
TEST(MailO_ENVIARMAIL, ABatchOfStagedNoticesReachesTheDiskTogetherBeforeAnyIsFiled) {
  NoticeFixture f;
  f.settings.transport = "outbox";
  MailService mail = f.service();
  mail.keep_staged(true);
  std::vector<NoticeDraft> drafts;
  for (int i = 0; i < 4; ++i)
    drafts.push_back(
        mail.compose("Empresa", "ana@prov.test", "pagos@empresa.test", "Aviso " + std::to_string(i), f.wmf.string()));
  for (const NoticeDraft& d : drafts) ASSERT_TRUE(fs::exists(d.staged()));
  // Only draft 2 loses its file, but draft 3 must not be filed either, or a later notice would be
  // stored past a gap.
  fs::remove(drafts[2].staged());
  mail.stage_durable(drafts);
  std::vector<NoticeResult> filed;
  for (const NoticeDraft& d : drafts) filed.push_back(mail.O_ENVIARMAIL(0, d));
  std::string error;
  ASSERT_TRUE(mail.flush_filed(error)) << error;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(filed[i].status, NoticeStatus::Queued) << filed[i].reason;
    EXPECT_EQ(filed[i].file, fs::path(f.settings.outbox) / ("0000000" + std::to_string(i + 1) + ".eml"));
    EXPECT_NE(read_file(filed[i].file).find("Aviso " + std::to_string(i)), std::string::npos);
  }
  for (int i = 2; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(filed[i].status, NoticeStatus::NotStored);
    EXPECT_FALSE(filed[i].reason.empty());
    EXPECT_TRUE(drafts[i].staged().empty());
  }
  // One line for each of the two notices that were not stored; queued ones report nothing.
  EXPECT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(Outbox(f.settings.outbox).pending().size(), 2u);
}

}  // namespace pgw52
