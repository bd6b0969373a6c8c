// An "Email" run killed outright (SIGKILL) while it files its payment notices
// in the outbox: what the kill leaves there are whole messages under numbers
// without gaps, every notice the register calls "en bandeja" is one of them,
// and an unfinished message is never under a message's name.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/bulk_run.hpp"
#include "app/pgw52_process.hpp"
#include "platform/mail/message_envelope.hpp"
#include "support/posting_invariants.hpp"
#include "support/test_database.hpp"

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

using namespace std::chrono;

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> messages(const fs::path& outbox) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(outbox, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".eml") out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

// A message is whole when its sender and recipients read back and its
// multipart body reaches its closing boundary.
void expect_whole(const fs::path& eml) {
  SCOPED_TRACE(eml.string());
  const std::string text = read_all(eml);
  Envelope envelope;
  std::string error;
  EXPECT_TRUE(read_envelope(text, envelope, error)) << error;
  EXPECT_FALSE(envelope.to.empty());
  const std::size_t at = text.find("boundary=");
  ASSERT_NE(at, std::string::npos);
  std::size_t from = at + 9;
  const bool quoted = text[from] == '"';
  if (quoted) ++from;
  const std::size_t to = text.find_first_of(quoted ? "\"" : ";\r\n", from);
  const std::string boundary = text.substr(from, to - from);
  EXPECT_NE(text.find("--" + boundary + "--"), std::string::npos) << "no closing boundary " << boundary;
}

TEST(Pgw52EmailCrash, KilledWhileFilingNoticesLeavesWholeNumberedMessagesOnly) {
  constexpr int kOrders = 200;
  test::TestDatabase db;
  BulkRun orders{db.target(), db.dir().path(), kOrders};
  {
    auto c = orders.connect();
    auto st = c->prepare("INSERT INTO VSV (NOMBRE, VALOR, TIPO, DESCRIPCION) VALUES ('RPT:DirEnviaPago', "
                         "'tesoreria@empresa.example', 'Alfanumerica', 'Direccion que Remite Email de Pagos')");
    ASSERT_TRUE(st && st->step() != Step::Error) << c->last_error();
  }
  const fs::path outbox = orders.folder() / "outbox";
  const fs::path config = orders.folder() / "correo.toml";
  write_text(config, "[mail]\ntransport = \"outbox\"\noutbox = \"" + outbox.string() + "\"\n");

  {
    Pgw52Process run(orders.args("Email", {"--config", config.string()}));
    // The notices are filed after the last order: kill as soon as the first is.
    const auto give_up = steady_clock::now() + seconds(120);
    while (messages(outbox).empty() && steady_clock::now() < give_up) std::this_thread::sleep_for(milliseconds(1));
    run.send(SIGKILL);
    run.wait();
  }
  const std::vector<fs::path> filed = messages(outbox);
  ASSERT_FALSE(filed.empty()) << "the run filed no notice within two minutes";
  if (filed.size() == std::size_t(kOrders)) GTEST_SKIP() << "the run filed every notice before the kill landed";

  // Numbers from 1 without gaps, each a whole message.
  for (std::size_t i = 0; i < filed.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%08zu.eml", i + 1);
    EXPECT_EQ(filed[i].filename().string(), name);
    expect_whole(filed[i]);
  }

  // What the register says is in the outbox is there; nothing else claims to be.
  const auto c = orders.connect();
  auto st = c->prepare("SELECT AVISO FROM CHQ WHERE SALIDA_AVISO = 'en bandeja'");
  std::set<std::string> claimed;
  while (st && st->step() == Step::Row) claimed.insert(st->column_text(0));
  std::set<std::string> present;
  for (const fs::path& p : filed) present.insert(p.string());
  for (const std::string& a : claimed) EXPECT_TRUE(present.contains(a)) << a;
  EXPECT_LE(claimed.size(), filed.size());

  // The orders themselves are whole, posted once each.
  const test::PostingState state = test::expect_posting_invariants(*c);
  EXPECT_EQ(state.posted.size(), std::size_t(kOrders));

  // Unfinished messages are hidden files, never under a message's name.
  for (const auto& e : fs::directory_iterator(outbox)) {
    if (e.is_regular_file() && e.path().extension() != ".eml") {
      EXPECT_EQ(e.path().filename().string().rfind(".tmp-", 0), 0u) << e.path();
    }
  }
}

}  // namespace
}  // namespace pgw52::e2e
