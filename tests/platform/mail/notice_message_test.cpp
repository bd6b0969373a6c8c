#include "platform/mail/notice_message.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "data/cp1252.hpp"
#include "platform/mail/outbox_delivery.hpp"
#include "support/mail_test_server.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

using test::ScratchDir;
using test::TestSmtpServer;

// The header section of a message: the text before the first empty line.
std::string header_section(const std::string& eml) { return eml.substr(0, eml.find("\r\n\r\n") + 2); }

// The longest subject a notice has (a voucher number of 16 characters, here all
// accented capitals) is longer than a header line: it travels in 7-bit lines of
// at most 78 characters and arrives as it was. Two notices of the same content
// still carry Message-IDs of their own, in the sender's domain.
TEST(MailNoticeMessage, AccentedSubjectFoldsIntoShortAsciiLinesAndEveryNoticeHasItsOwnId) {
  ScratchDir tmp;
  TestSmtpServer server(tmp.path / "inbox");
  const MailSettings settings = test::smtp_settings(server, tmp.path / "outbox");
  Outbox outbox(settings.outbox);
  const std::string subject =
      to_utf8("Pago de Facturas con Comprobante No. \xD1\xC1\xC9\xCD\xD3\xDA\xDC\xC7\xD1\xC1\xC9\xCD\xD3\xDA\xDC\xC7");
  for (int i = 0; i < 2; ++i) {
    std::string eml, error;
    fs::path stored;
    ASSERT_TRUE(compose_message({"pagos@empresa.test", {"ana@prov.test"}, subject, "Aviso\n", {}}, eml, error))
        << error;
    std::istringstream headers(header_section(eml));
    for (std::string line; std::getline(headers, line);) {
      EXPECT_LE(line.size(), 78u + 1) << line;  // with its CR
      for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << line;
    }
    ASSERT_TRUE(outbox.store(eml, stored, error)) << error;
  }
  std::ostringstream report;
  ASSERT_EQ(send_outbox(settings, report), 0) << report.str();

  const auto got = server.received();
  ASSERT_EQ(got.size(), 2u);
  for (const auto& m : got) {
    EXPECT_EQ(m.defects, "");
    EXPECT_EQ(m.headers.at("Subject"), subject);
    EXPECT_TRUE(m.headers.at("Message-ID").ends_with("@empresa.test>")) << m.headers.at("Message-ID");
  }
  EXPECT_NE(got[0].headers.at("Message-ID"), got[1].headers.at("Message-ID"));
}

}  // namespace
}  // namespace pgw52
