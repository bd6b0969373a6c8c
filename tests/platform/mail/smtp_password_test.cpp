/*
 * Checks where smtp_password finds the password and that it stays out of reports and files. With
 * no smtp_user the password is empty; with one, it is the first line of a file that only its owner
 * can read, or PGW52_SMTP_PASSWORD when no file is set. A refused file gives false, an empty
 * password and an error text. The last test goes through send_outbox to cover a whole delivery
 * attempt.
 */
#include "platform/mail/smtp_password.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "platform/mail/notice_message.hpp"
#include "platform/mail/outbox_delivery.hpp"
#include "support/mail_test_server.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

using test::ScratchDir;

// Sets an environment variable for the length of a test.
struct EnvVar {
  EnvVar(const char* name, const char* value) : name_(name) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // Clears the variable and does not restore an earlier value, so two EnvVars for one name should
  // not overlap.
  ~EnvVar() { ::unsetenv(name_); }
  const char* name_;
};

TEST(MailSmtpPassword, FileMustBeReadableByItsOwnerOnly) {
  ScratchDir tmp;
  const fs::path file = tmp.path / "clave";
  test::write_file(file, "s3creta\nsecond line\n");
  MailSettings s;
  s.smtp_user = "pagos";
  s.smtp_password_file = file.string();
  // Set while a file is configured, so that a refused file falling back to the environment would
  // show up as a non-empty password.
  EnvVar env("PGW52_SMTP_PASSWORD", "from-env");
  std::string password, error;

  // Each mode keeps the owner's access and adds at least read for the group or for others; one
  // such bit is enough to refuse.
  for (mode_t mode : {0644, 0640, 0604, 0660}) {
    ::chmod(file.c_str(), mode);
    EXPECT_FALSE(smtp_password(s, password, error)) << std::oct << mode;
    EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    EXPECT_EQ(error.find("s3creta"), std::string::npos);
    EXPECT_TRUE(password.empty());
  }
  ::chmod(file.c_str(), 0600);
  ASSERT_TRUE(smtp_password(s, password, error)) << error;
  EXPECT_EQ(password, "s3creta");
}

TEST(MailSmtpPassword, FileMustBelongToTheUserThatRunsTheProgram) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ScratchDir tmp;
  const fs::path file = tmp.path / "clave";
  test::write_file(file, "ajena\n");
  ::chmod(file.c_str(), 0600);
  // Root can normally read a file whoever owns it, so the refusal below must come from the
  // ownership check and not from a failed open.
  ASSERT_EQ(::chown(file.c_str(), 4242, 4242), 0);
  MailSettings s;
  s.smtp_user = "pagos";
  s.smtp_password_file = file.string();
  std::string password, error;
  EXPECT_FALSE(smtp_password(s, password, error));
  EXPECT_NE(error.find("es de otro usuario"), std::string::npos) << error;
  EXPECT_TRUE(password.empty());
  ASSERT_EQ(::chown(file.c_str(), ::geteuid(), ::getegid()), 0);
  ASSERT_TRUE(smtp_password(s, password, error)) << error;
  EXPECT_EQ(password, "ajena");
}

TEST(MailSmtpPassword, EnvironmentWithoutFileAndNothingWithoutLogin) {
  MailSettings s;
  // The stale value shows that the call overwrites the result even when no login is configured.
  std::string password = "stale", error;
  {
    EnvVar env("PGW52_SMTP_PASSWORD", "from-env");
    ASSERT_TRUE(smtp_password(s, password, error));
    EXPECT_EQ(password, "");  // no login, no password
    s.smtp_user = "pagos";
    ASSERT_TRUE(smtp_password(s, password, error));
    EXPECT_EQ(password, "from-env");
  }
  EnvVar none("PGW52_SMTP_PASSWORD", nullptr);
  EXPECT_FALSE(smtp_password(s, password, error));
  EXPECT_NE(error.find("PGW52_SMTP_PASSWORD"), std::string::npos) << error;
}

// A login is never attempted over a connection without TLS: the message waits,
// and the password appears in no report and no file.
TEST(MailSmtpPassword, LoginWithoutStarttlsKeepsMessageAndSecret) {
  ScratchDir tmp;
  test::TestSmtpServer server(tmp.path / "inbox");
  EnvVar env("PGW52_SMTP_PASSWORD", "s3creta-de-prueba");
  MailSettings s;
  s.transport = "smtp";
  s.outbox = (tmp.path / "outbox").string();
  s.smtp_url = server.url();
  // Naming a user makes a login necessary; without it the message could simply go out over the
  // plain connection.
  s.smtp_user = "pagos";
  Outbox outbox(s.outbox);
  std::string eml, error;
  fs::path stored;
  ASSERT_TRUE(compose_message({"pagos@empresa.test", {"ana@prov.test"}, "Aviso", "x\n", {}}, eml, error)) << error;
  ASSERT_TRUE(outbox.store(eml, stored, error)) << error;

  std::ostringstream report;
  EXPECT_EQ(send_outbox(s, report), 1);
  EXPECT_TRUE(fs::exists(stored));
  EXPECT_TRUE(server.received().empty());
  EXPECT_EQ(report.str().find("s3creta"), std::string::npos) << report.str();
  // The walk covers the outbox, its reason files and the server's inbox alike.
  for (const auto& e : fs::recursive_directory_iterator(tmp.path))
    if (e.is_regular_file()) {
      EXPECT_EQ(test::read_file(e.path()).find("s3creta"), std::string::npos) << e.path();
    }
}

}  // namespace
}  // namespace pgw52
