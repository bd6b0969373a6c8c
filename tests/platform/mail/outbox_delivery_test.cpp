/*
 * Drives send_outbox over stored messages and checks what becomes of them. Messages are queued
 * through Outbox alone; send_outbox then takes them in name order, delivers them over SMTP and
 * moves them to sent/ or failed/, or leaves them in place with a reason. It returns 0 when nothing
 * is left undelivered, 1 when some message was not sent and 2 when it cannot start. The local test
 * server's options force particular replies, dropped connections and silence.
 */
#include "platform/mail/outbox_delivery.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "platform/mail/notice_message.hpp"
#include "support/mail_test_server.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

using test::read_file;
using test::ScratchDir;
using test::TestSmtpServer;

// Uses EXPECT rather than ASSERT because a fatal assertion cannot be used in a function that
// returns a value; after a failure the caller goes on with whatever path it got, possibly an empty
// one.
fs::path queue_message(Outbox& outbox, const std::string& to, const std::string& subject) {
  NoticeMessage m{"pagos@empresa.test", {to}, subject, "Aviso\n", {}};
  std::string eml, error;
  fs::path stored;
  EXPECT_TRUE(compose_message(m, eml, error)) << error;
  EXPECT_TRUE(outbox.store(eml, stored, error)) << error;
  return stored;
}

// Three messages, 00000001.eml to 00000003.eml, wait for prov1 to prov3. The server address is
// left unset, so a test that delivers must fill in smtp_url.
struct OutboxFixture {
  ScratchDir tmp;
  MailSettings settings;
  // Built from tmp.path, so it must stay after tmp; settings.outbox later names the same folder,
  // which lets a test inspect through outbox what send_outbox did through settings.
  Outbox outbox{tmp.path / "outbox"};
  std::vector<fs::path> files;
  OutboxFixture() {
    settings.transport = "smtp";
    settings.outbox = outbox.dir().string();
    for (int i = 1; i <= 3; ++i)
      files.push_back(queue_message(outbox, "prov" + std::to_string(i) + "@prov.test", "Aviso " + std::to_string(i)));
  }
};

TEST(MailSendOutbox, ServerDownKeepsEveryMessageThenDeliversInOrder) {
  OutboxFixture f;
  // The probe finds a free port and is stopped, so the first send meets a port where nothing
  // listens. The second server takes the same port, and the settings need no change.
  TestSmtpServer probe(f.tmp.path / "probe");
  const int port = probe.port();
  probe.stop();
  f.settings.smtp_url = "smtp://127.0.0.1:" + std::to_string(port);

  std::ostringstream report;
  EXPECT_EQ(send_outbox(f.settings, report), 1);
  EXPECT_EQ(f.outbox.pending(), f.files);
  for (const auto& file : f.files) EXPECT_FALSE(read_file(reason_path(file)).empty());
  EXPECT_NE(report.str().find("0 enviados, 3 pendientes"), std::string::npos) << report.str();

  TestSmtpServer server(f.tmp.path / "inbox", {.port = port});
  std::ostringstream report2;
  EXPECT_EQ(send_outbox(f.settings, report2), 0) << report2.str();
  const auto got = server.received();
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].headers.at("Subject"), "Aviso " + std::to_string(i + 1));
    EXPECT_EQ(got[i].rcpt_to, (std::vector<std::string>{"prov" + std::to_string(i + 1) + "@prov.test"}));
    EXPECT_EQ(got[i].mail_from, "pagos@empresa.test");
    EXPECT_TRUE(fs::exists(f.outbox.sent_dir() / f.files[i].filename()));
    // The reason left by the failed attempt must go once the message is delivered.
    EXPECT_FALSE(fs::exists(reason_path(f.files[i])));
  }
  EXPECT_TRUE(f.outbox.pending().empty());

  std::ostringstream report3;  // nothing left: nothing sent twice
  EXPECT_EQ(send_outbox(f.settings, report3), 0);
  EXPECT_EQ(server.received().size(), 3u);
}

TEST(MailSendOutbox, RefusalsAreFiledByKind) {
  struct Case {
    TestSmtpServer::Options server;
    bool kept_pending;  // else moved to failed/
  };
  // Replies of the 4xx kind are temporary and a dropped connection gives no verdict, so those
  // messages keep waiting; 5xx is final and moves them to failed/.
  const Case cases[] = {
      {{.reply = 451}, true},  {{.reply = 452}, true},  {{.drop = true}, true},
      {{.reply = 550}, false}, {{.reply = 554}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("reply " + std::to_string(c.server.reply) + (c.server.drop ? " drop" : ""));
    OutboxFixture f;
    TestSmtpServer server(f.tmp.path / "inbox", c.server);
    f.settings.smtp_url = server.url();
    std::ostringstream report;
    EXPECT_EQ(send_outbox(f.settings, report), 1);
    for (const auto& file : f.files) {
      const fs::path where = c.kept_pending ? file : f.outbox.failed_dir() / file.filename();
      ASSERT_TRUE(fs::exists(where)) << where;
      const std::string reason = read_file(reason_path(where));
      if (!c.server.drop) {
        EXPECT_NE(reason.find(std::to_string(c.server.reply)), std::string::npos) << reason;
      }
      EXPECT_EQ(fs::exists(file), c.kept_pending);
    }
    EXPECT_NE(report.str().find(c.kept_pending ? "pendiente 00000001.eml" : "rechazado 00000001.eml"),
              std::string::npos)
        << report.str();
    EXPECT_TRUE(server.received().empty());
  }
}

// `outbox send` takes sender and recipients from the stored message itself, as
// RFC 5322 writes them; a message with an address that cannot be read is
// refused whole, never sent to the others alone.
TEST(MailSendOutbox, EnvelopeComesFromTheStoredHeaders) {
  struct Case {
    const char* from;
    const char* to;
    std::vector<std::string> rcpt;  // empty: refused, kept in failed/
    const char* reason_part;
  };
  const Case cases[] = {
      {"Pagos <pagos@empresa.test>",
       "Ana =?UTF-8?B?UMOpcmV6?= <ana@prov.test>,\r\n luis@prov.test",
       {"ana@prov.test", "luis@prov.test"},
       ""},
      {"pagos@empresa.test",
       "Proveedor: ana@prov.test, \"Luis, L.\" <luis@prov.test>;",
       {"ana@prov.test", "luis@prov.test"},
       ""},
      {"pagos@empresa.test", "ana@prov.test, juan.perez@", {}, "juan.perez@"},
      {"pagos@empresa.test", "ana@prov.test, luis@prov", {}, "luis@prov"},
      {"pagos empresa", "ana@prov.test", {}, "pagos empresa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    ScratchDir tmp;
    TestSmtpServer server(tmp.path / "inbox");
    const MailSettings settings = test::smtp_settings(server, tmp.path / "outbox");
    Outbox outbox(settings.outbox);
    const std::string eml =
        std::string("From: ") + c.from + "\r\nTo: " + c.to + "\r\nSubject: Aviso\r\nMIME-Version: 1.0\r\n\r\nAviso\r\n";
    fs::path stored;
    std::string error;
    ASSERT_TRUE(outbox.store(eml, stored, error)) << error;
    std::ostringstream report;
    EXPECT_EQ(send_outbox(settings, report), c.rcpt.empty() ? 1 : 0) << report.str();
    const auto got = server.received();
    if (c.rcpt.empty()) {
      EXPECT_TRUE(got.empty());
      const fs::path failed = outbox.failed_dir() / stored.filename();
      ASSERT_TRUE(fs::exists(failed));
      EXPECT_NE(read_file(reason_path(failed)).find(c.reason_part), std::string::npos)
          << read_file(reason_path(failed));
    } else {
      ASSERT_EQ(got.size(), 1u) << report.str();
      EXPECT_EQ(got[0].mail_from, "pagos@empresa.test");
      EXPECT_EQ(got[0].rcpt_to, c.rcpt);
    }
  }
}

// A server that takes the connection and then does not answer (not even its
// greeting, or not the end of the data) costs one wait of mail.timeout: the
// messages after it are not tried and stay waiting, said in one line.
TEST(MailSendOutbox, AServerThatDoesNotAnswerCostsOneWait) {
  for (const TestSmtpServer::Options options : {TestSmtpServer::Options{.silent = true}, {.swallow = true}}) {
    SCOPED_TRACE(options.silent ? "silent" : "swallow");
    OutboxFixture f;
    TestSmtpServer server(f.tmp.path / "inbox", options);
    f.settings.smtp_url = server.url();
    f.settings.timeout_seconds = 1;
    std::ostringstream report;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(send_outbox(f.settings, report), 1);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // With a timeout of 1 s, one wait ends near 1 s and a second would bring it to about 2 s, so
    // the upper limit of 1.9 shows that messages 2 and 3 cost no wait of their own.
    EXPECT_GE(took.count(), 0.9);
    EXPECT_LT(took.count(), 1.9) << report.str();
    EXPECT_EQ(f.outbox.pending(), f.files);
    EXPECT_NE(read_file(reason_path(f.files[0])).find("no respondió en 1 s (mail.timeout)"), std::string::npos);
    // The stored reason ends in its own newline, so it closes the first line of the expected
    // report without another.
    EXPECT_EQ(report.str(),
              "pgw52: pendiente 00000001.eml: " + read_file(reason_path(f.files[0])) +
                  "pgw52: 2 mensajes más quedan pendientes sin intentarlo: el servidor de correo no respondió\n"
                  "pgw52: 0 enviados, 3 pendientes, 0 rechazados\n");
    // With swallow the server has recorded the first message but has not confirmed it, so the
    // sender must still count it as pending.
    EXPECT_EQ(server.received().size(), options.swallow ? 1u : 0u);
  }
}

TEST(MailSendOutbox, MissingServerSettingIsAClearError) {
  OutboxFixture f;
  std::ostringstream report;
  // The fixture gives no smtp_url: the result is 2, not 1, because sending could not start, and
  // all three messages stay where they were.
  EXPECT_EQ(send_outbox(f.settings, report), 2);
  EXPECT_NE(report.str().find("mail.smtp_url"), std::string::npos);
  EXPECT_EQ(f.outbox.pending(), f.files);
}

TEST(MailSendOutbox, AnOutboxThatIsNotThereIsAClearErrorAndNothingIsMade) {
  ScratchDir tmp;
  MailSettings settings;
  settings.smtp_url = "smtp://127.0.0.1:1";
  settings.outbox = (tmp.path / "nothere").string();
  std::ostringstream report;
  EXPECT_EQ(send_outbox(settings, report), 2);
  EXPECT_EQ(report.str(), "pgw52: no se puede enviar: la bandeja de salida " + settings.outbox + " no existe\n");
  // Creating the folder would make a mistyped path look like an outbox with nothing to send.
  EXPECT_FALSE(fs::exists(settings.outbox));
}

}  // namespace
}  // namespace pgw52
