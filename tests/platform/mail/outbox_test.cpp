/*
 * Checks how Outbox keeps messages as numbered files: storing, moving to sent/ or failed/, staging
 * under a hidden name first, and listing what waits. The storing and moving calls answer true or
 * false and hand back error text through an argument. Claims on the folder decide when the
 * leftovers of an ended user may be removed.
 */
#include "platform/mail/outbox.hpp"

#include <gtest/gtest.h>

#include "cheques/register_writer.hpp"
#include "support/mail_test_server.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

using test::names_in;
using test::read_file;
using test::ScratchDir;

TEST(MailOutbox, NumbersFollowEveryMessageEverKeptAndNoTemporaryRemains) {
  ScratchDir tmp;
  Outbox outbox(tmp.path / "outbox");
  fs::path a, b, c;
  std::string error;
  ASSERT_TRUE(outbox.store("A", a, error)) << error;
  ASSERT_TRUE(outbox.store("B", b, error)) << error;
  ASSERT_TRUE(outbox.move_to_sent(a, error)) << error;
  ASSERT_TRUE(outbox.move_to_failed(b, "550 no", error)) << error;
  // The outbox itself holds no message by now, but 1 is in sent/ and 2 in failed/, so the next
  // number is 3. Counting only the waiting files would give 00000001.eml again.
  ASSERT_TRUE(outbox.store("C", c, error)) << error;

  EXPECT_EQ(c.filename(), "00000003.eml");
  EXPECT_EQ(read_file(c), "C");
  EXPECT_EQ(names_in(outbox.dir()), (std::vector<std::string>{"00000003.eml", "failed", "sent"}));
  EXPECT_EQ(names_in(outbox.sent_dir()), (std::vector<std::string>{"00000001.eml"}));
  EXPECT_EQ(names_in(outbox.failed_dir()), (std::vector<std::string>{"00000002.eml", "00000002.eml.err"}));
  EXPECT_EQ(read_file(outbox.failed_dir() / "00000002.eml.err"), "550 no\n");
}

// Hidden files in the outbox are a living user's while anyone holds the
// outbox; the next user alone there removes them, except, when no register
// can be settled, those that are second names of filed messages.
TEST(MailOutbox, AKilledUsersHiddenFilesGoWhenTheNextUserIsAlone) {
  ScratchDir tmp;
  Outbox outbox(tmp.path / "outbox");
  fs::path unfinished, staged, stored;
  std::string error;
  ASSERT_TRUE(outbox.stage("A", unfinished, error)) << error;
  ASSERT_TRUE(outbox.stage("B", staged, error)) << error;
  // After this the message has two names, the hidden staged one and 00000001.eml, while unfinished
  // has only its hidden one.
  ASSERT_TRUE(outbox.store_staged(staged, stored, error, true)) << error;
  {
    FolderClaim living(outbox.dir().string());
    EXPECT_TRUE(living.sole());
    // Sharing lets the second claim in while this one lives; that claim is not sole, so it must
    // leave the hidden files alone.
    living.share();
    const auto next = claim_outbox(nullptr, outbox.dir(), error);
    EXPECT_FALSE(next->sole());
    EXPECT_TRUE(fs::exists(unfinished));
  }
  const auto alone = claim_outbox(nullptr, outbox.dir(), error);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(fs::exists(unfinished));
  EXPECT_TRUE(fs::exists(staged));  // it tells a later register which notice 00000001.eml is
  EXPECT_EQ(read_file(stored), "B");
  EXPECT_EQ(outbox_leftovers(outbox.dir()), std::vector<fs::path>{staged});
}

TEST(MailOutbox, PendingInNameOrderWithoutReasonsOrSubfolders) {
  ScratchDir tmp;
  Outbox outbox(tmp.path);
  std::string error;
  // Twelve messages take the numbers past 9, where zero padding keeps name order equal to number
  // order.
  std::vector<fs::path> stored(12);
  for (auto& p : stored) ASSERT_TRUE(outbox.store("x", p, error)) << error;
  ASSERT_TRUE(outbox.record_reason(stored[0], "server down", error)) << error;
  ASSERT_TRUE(outbox.move_to_sent(stored[5], error)) << error;
  stored.erase(stored.begin() + 5);
  EXPECT_EQ(outbox.pending(), stored);
  EXPECT_EQ(read_file(reason_path(stored[0])), "server down\n");
}

TEST(MailOutbox, UnwritableFolderIsOneClearErrorAndNoFile) {
  ScratchDir tmp;
  // A plain file stands where a parent folder is needed, so creating the outbox fails even for
  // root, which permission bits would not stop.
  test::write_file(tmp.path / "plainfile", "");
  Outbox outbox(tmp.path / "plainfile" / "outbox");
  fs::path p;
  std::string error;
  EXPECT_FALSE(outbox.store("x", p, error));
  EXPECT_NE(error.find("plainfile"), std::string::npos) << error;
  EXPECT_TRUE(p.empty());
}

}  // namespace
}  // namespace pgw52
