/*
 * Exercises ENVIAR_AVISOS, which turns a queue of paid orders into mail notices, against a local
 * SMTP server and an outbox folder. The fixture writes the order pages, and its run() builds the
 * mail service and a context whose callbacks record setting reads, message boxes and report lines.
 * Tests then compare those records with what the server received and what is still pending in the
 * outbox. The service is built from the settings at each run(), so a test must change transport,
 * sender or flag before calling it.
 */
#include "run/enviar_avisos.hpp"

#include <gtest/gtest.h>

#include <optional>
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

struct SettingCall {
  std::string name;
  int flag;
  std::string description, type_word, default_value;
  bool operator==(const SettingCall&) const = default;
};

struct Box {
  std::string text, caption;
  int icon;
  bool operator==(const Box&) const = default;
};

// The supplier id is derived from the order number, so order 5 belongs to "T5".
QueEmailEntry entry(Long nro, const std::string& email, const std::string& comprobante) {
  QueEmailEntry e;
  e.EMAIL = email;
  e.NRO = nro;
  e.IDTERCERO = "T" + std::to_string(nro);
  e.COMPROBANTE = comprobante;
  return e;
}

// The text names its order and extension, as in "page of order 5.pdf", so a page attached to the
// wrong notice shows up in the comparison.
std::string page_content(Long nro, const char* ext) { return "page of order " + std::to_string(nro) + ext; }

// A run of the "Email" destination: the order pages of orders 1..7 beside
// KVT:TMPFILE, a mail server, the settings answered by LEERVSV, and the
// message boxes and report lines seen.
struct AvisosFixture {
  // Must stay the first member: the paths of tmpfile and server are built from it, and as members
  // are destroyed in reverse order the server stops before its folder goes.
  ScratchDir tmp;
  std::string tmpfile = (tmp.path / "CHQ0001").string();
  // Optional so that a test can stop the server with reset() and start it again with emplace().
  std::optional<TestSmtpServer> server{std::in_place, tmp.path / "inbox"};
  MailSettings settings;
  std::string auto_email = "1";
  std::string sender = "pagos@empresa.test";
  std::vector<SettingCall> setting_calls;
  std::vector<Box> boxes;
  std::vector<std::string> report;

  AvisosFixture() {
    for (Long nro = 1; nro <= 7; ++nro) {
      test::write_file(notice_page_base(tmpfile, nro) + ".wmf", page_content(nro, ".wmf"));
      test::write_file(notice_page_base(tmpfile, nro) + ".pdf", page_content(nro, ".pdf"));
    }
    settings.transport = "smtp";
    settings.smtp_url = server->url();
    // The outbox folder is derived from tmpfile, as for the default of a real run, so each fixture
    // has its own.
    settings.outbox = default_outbox_dir(tmpfile);
  }

  void run(const std::vector<QueEmailEntry>& queue) {
    MailService mail(settings, [this](std::string_view line) { report.emplace_back(line); });
    AvisosContext ctx;
    ctx.LEERVSV = [this](std::string_view name, Byte flag, std::string_view description, std::string_view type_word,
                         std::string_view default_value) {
      setting_calls.push_back(
          {std::string(name), flag, std::string(description), std::string(type_word), std::string(default_value)});
      // Any name other than RPT:AutoEmail is answered with the sender. A read under a wrong name
      // is therefore caught not here but by comparing setting_calls with kSettingCalls.
      return name == "RPT:AutoEmail" ? auto_email : sender;
    };
    ctx.message = [this](std::string_view text, std::string_view caption, int icon) {
      boxes.push_back({std::string(text), std::string(caption), icon});
    };
    ctx.company = "Empresa Andina";
    ctx.tmpfile = tmpfile;
    // The trailing blanks imitate a fixed-length field, as the program pads its strings.
    ctx.proceso = "PGW52                    ";
    ctx.mail = &mail;
    ENVIAR_AVISOS(queue, ctx);
  }
};

// Both settings are expected exactly once per run and in this order, with their descriptions, type
// words and defaults.
const std::vector<SettingCall> kSettingCalls = {
    {"RPT:AutoEmail", 1, "Generar Email de Pagos Automatico", "Numerica", "1"},
    {"RPT:DirEnviaPago", 1, "Direccion que Remite Email de Pagos", "Alfanumerica", ""},
};
const Box kNoSender{"Defina el Email del Remiten del Correo", "Revise la Variable RPT:DirEnviaPago", 4};
const Box kNoSupplierAddress{"Defina el Email del Proveedor", "Email del Proveedor No Encontrado", 4};

// Orders 1, 3, 4 and 6 of the selection were not printed: each notice must
// still carry the page of its own order.
std::vector<QueEmailEntry> three_paid_orders() {
  // The blanks after the first address and the second voucher, and the two addresses in one field,
  // are deliberate. The notices must come out with trimmed recipients and subject, and the second
  // must go to both addresses.
  return {entry(2, "ana@uno.test  ", "E-0002"), entry(5, "luis@dos.test; caja@dos.test", "E-0005  "),
          entry(7, "tesoreria@tres.test", "E-0007")};
}

TEST(EnviarAvisos, ThreeOrdersGetTheirOwnNoticeInQueueOrder) {
  AvisosFixture f;
  f.run(three_paid_orders());

  EXPECT_EQ(f.setting_calls, kSettingCalls);
  EXPECT_TRUE(f.boxes.empty());
  EXPECT_TRUE(f.report.empty());
  const auto got = f.server->received();
  // Fatal on purpose, since the loop below indexes three messages.
  ASSERT_EQ(got.size(), 3u);
  const std::vector<std::vector<std::string>> rcpts = {
      {"ana@uno.test"}, {"luis@dos.test", "caja@dos.test"}, {"tesoreria@tres.test"}};
  const Long nros[] = {2, 5, 7};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(nros[i]);
    const std::string base = fs::path(notice_page_base(f.tmpfile, nros[i])).filename().string();
    EXPECT_EQ(got[i].headers.at("Subject"), "Pago de Facturas con Comprobante No. E-000" + std::to_string(nros[i]));
    EXPECT_EQ(got[i].rcpt_to, rcpts[i]);
    EXPECT_EQ(got[i].mail_from, "pagos@empresa.test");
    // Comparing whole maps also rules out extra attachments. Order 5 must carry
    // CHQ0001_aviso005.wmf and CHQ0001_aviso005.pdf, each with its own content, and nothing else.
    EXPECT_EQ(got[i].attachments, (std::map<std::string, std::string>{{base + ".wmf", page_content(nros[i], ".wmf")},
                                                                      {base + ".pdf", page_content(nros[i], ".pdf")}}));
    EXPECT_NE(got[i].body.find("Empresa Andina"), std::string::npos);
  }
  // Delivered notices must not stay behind, or a later send would mail them again.
  EXPECT_TRUE(Outbox(f.settings.outbox).pending().empty());
}

TEST(EnviarAvisos, NoticesOfManyBatchesAreFiledInQueueOrder) {
  // Messages are composed several at a time; the outbox numbers them in queue order.
  AvisosFixture f;
  // With the "outbox" transport the notices are only filed, so no server is needed.
  f.server.reset();
  f.settings.transport = "outbox";
  std::vector<QueEmailEntry> queue;
  // The fixture made pages for orders 1 to 7 only; the other notices need theirs too.
  for (Long nro = 1; nro <= 150; ++nro) {
    test::write_file(notice_page_base(f.tmpfile, nro) + ".wmf", page_content(nro, ".wmf"));
    test::write_file(notice_page_base(f.tmpfile, nro) + ".pdf", page_content(nro, ".pdf"));
    queue.push_back(entry(nro, "p" + std::to_string(nro) + "@uno.test", "E-" + std::to_string(nro)));
  }
  f.run(queue);
  EXPECT_TRUE(f.report.empty());
  const std::vector<fs::path> filed = Outbox(f.settings.outbox).pending();
  ASSERT_EQ(filed.size(), queue.size());
  // Each message was written beside the others before it got its number: none is left unnamed.
  for (const fs::directory_entry& e : fs::directory_iterator(f.settings.outbox))
    EXPECT_EQ(e.path().extension(), ".eml") << e.path();
  // The file at index i must be the notice of order i + 1. The line ends in the searched texts
  // keep "E-1" from also matching "E-15", and the page name ties the attachment to the order: 12
  // gives CHQ0001_aviso012.pdf.
  for (std::size_t i = 0; i < filed.size(); ++i) {
    const std::string nro = std::to_string(i + 1);
    SCOPED_TRACE(filed[i]);
    const std::string eml = test::read_file(filed[i].string());
    EXPECT_NE(eml.find("\r\nSubject: Pago de Facturas con Comprobante No. E-" + nro + "\r\n"), std::string::npos);
    EXPECT_NE(eml.find("\r\nTo: p" + nro + "@uno.test\r\n"), std::string::npos);
    const std::string page = fs::path(notice_page_base(f.tmpfile, Long(i + 1))).filename().string() + ".pdf";
    EXPECT_NE(eml.find("filename=" + page), std::string::npos);
  }
}

TEST(EnviarAvisos, MessageBoxesForMissingAddresses) {
  struct Case {
    const char* label;
    std::string sender;
    std::vector<QueEmailEntry> queue;
    std::vector<Box> boxes;
    std::vector<std::string> delivered_to;
  };
  // A missing sender stops every notice and shows one box per entry, three here. A missing
  // supplier address stops only its own: entry 2 shows a box while 1 and 3 are still delivered.
  const Case cases[] = {
      {"no sender", "", three_paid_orders(), {kNoSender, kNoSender, kNoSender}, {}},
      {"blank sender", "    ", three_paid_orders(), {kNoSender, kNoSender, kNoSender}, {}},
      {"supplier without address",
       "pagos@empresa.test",
       {entry(1, "ana@uno.test", "E-1"), entry(2, "   ", "E-2"), entry(3, "caja@tres.test", "E-3")},
       {kNoSupplierAddress},
       {"ana@uno.test", "caja@tres.test"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    AvisosFixture f;
    f.sender = c.sender;
    f.run(c.queue);
    EXPECT_EQ(f.setting_calls, kSettingCalls);  // read once, however many entries
    EXPECT_EQ(f.boxes, c.boxes);
    std::vector<std::string> delivered_to;
    // Each delivered entry of these cases has a single address, so the first recipient identifies
    // it.
    for (const auto& m : f.server->received()) delivered_to.push_back(m.rcpt_to.at(0));
    EXPECT_EQ(delivered_to, c.delivered_to);
    EXPECT_TRUE(Outbox(f.settings.outbox).pending().empty());
  }
}

TEST(EnviarAvisos, BlankVoucherGivesSubjectWithoutFinalBlank) {
  for (const std::string voucher : {"", "    "}) {
    AvisosFixture f;
    f.run({entry(1, "ana@uno.test", voucher)});
    const auto got = f.server->received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].headers.at("Subject"), "Pago de Facturas con Comprobante No.");
    // The raw message is searched as well, because only the line with its line end proves that no
    // blank follows "No.".
    EXPECT_NE(got[0].raw.find("\r\nSubject: Pago de Facturas con Comprobante No.\r\n"), std::string::npos);
  }
}

TEST(EnviarAvisos, AutomaticFlagOffLeavesNoticesForReview) {
  // All three values count as off: 256 does not fit in one byte and leaves 0, and "no" holds no
  // number.
  for (const std::string flag : {"0", "256", "no"}) {  // a whole number kept in one byte
    SCOPED_TRACE(flag);
    AvisosFixture f;
    f.auto_email = flag;
    f.run(three_paid_orders());
    EXPECT_TRUE(f.server->received().empty());
    // Off does not mean dropped: the notices are composed and wait in the outbox, and nothing is
    // reported as a failure.
    EXPECT_EQ(Outbox(f.settings.outbox).pending().size(), 3u);
    EXPECT_TRUE(f.report.empty());
  }
}

TEST(EnviarAvisos, ServerDownKeepsEveryNoticeUntilOutboxSend) {
  AvisosFixture f;
  // The port must be read before reset() destroys the server, because the settings keep pointing
  // to it.
  const int port = f.server->port();
  f.server.reset();
  f.run(three_paid_orders());

  const auto pending = Outbox(f.settings.outbox).pending();
  ASSERT_EQ(pending.size(), 3u);
  // Each undelivered message has a file beside it that holds the reason of the failure.
  for (const auto& p : pending) EXPECT_FALSE(read_file(reason_path(p)).empty());
  EXPECT_EQ(f.report.size(), 3u);
  EXPECT_TRUE(f.boxes.empty());

  // Starting on the same port lets send_outbox reach the server through the unchanged settings.
  f.server.emplace(f.tmp.path / "inbox", TestSmtpServer::Options{.port = port});
  std::ostringstream out;
  EXPECT_EQ(send_outbox(f.settings, out), 0) << out.str();
  const auto got = f.server->received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].headers.at("Subject"), "Pago de Facturas con Comprobante No. E-0002");
  EXPECT_EQ(got[1].headers.at("Subject"), "Pago de Facturas con Comprobante No. E-0005");
  EXPECT_EQ(got[2].headers.at("Subject"), "Pago de Facturas con Comprobante No. E-0007");
  // The page must arrive intact from the filed message, under a name made from the base name of
  // tmpfile and the order number.
  EXPECT_EQ(got[2].attachments.at("CHQ0001_aviso007.pdf"), page_content(7, ".pdf"));
}

TEST(EnviarAvisos, NoticePageNames) {
  // The number is padded to at least three digits and never cut: 7 gives 007, and 1234 keeps all
  // four.
  EXPECT_EQ(notice_page_base("/tmp/CHQ", 7), "/tmp/CHQ_aviso007");
  EXPECT_EQ(notice_page_base("/tmp/CHQ", 42), "/tmp/CHQ_aviso042");
  EXPECT_EQ(notice_page_base("/tmp/CHQ", 999), "/tmp/CHQ_aviso999");
  EXPECT_EQ(notice_page_base("/tmp/CHQ", 1234), "/tmp/CHQ_aviso1234");
}

}  // namespace
}  // namespace pgw52
