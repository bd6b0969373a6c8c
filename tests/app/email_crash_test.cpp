// An "Email" run killed outright (SIGKILL) while it posts, copies its pages
// or files its payment notices: what the kill leaves in the outbox are whole
// messages under numbers without gaps, every notice the register calls "en
// bandeja" is one of them, and an unfinished message is never under a
// message's name. A reprint of what is pending and a sending of the outbox
// then deliver every notice due exactly once, and every cheque is on paper.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/bulk_run.hpp"
#include "app/pgw52_process.hpp"
#include "platform/mail/message_envelope.hpp"
#include "platform/mail/outbox.hpp"
#include "support/mail_test_server.hpp"
#include "support/posting_invariants.hpp"
#include "support/register_invariants.hpp"
#include "support/test_database.hpp"

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

using namespace std::chrono;

std::vector<std::string> hidden_files(const fs::path& outbox) {
  std::vector<std::string> out;
  for (const fs::path& f : outbox_leftovers(outbox)) out.push_back(f.string());
  return out;
}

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

constexpr int kOrders = 300;  // enough that their notices are composed and filed in more than one batch
constexpr int kRandomKills = 8;

// A fresh company of bulk orders whose "Email" runs file their notices in an outbox.
struct EmailCompany {
  test::TestDatabase db;
  BulkRun orders{db.target(), db.dir().path(), kOrders};
  fs::path outbox = orders.folder() / "outbox";
  fs::path config = orders.folder() / "correo.toml";
  EmailCompany() {
    auto c = orders.connect();
    auto st = c->prepare("INSERT INTO VSV (NOMBRE, VALOR, TIPO, DESCRIPCION) VALUES ('RPT:DirEnviaPago', "
                         "'tesoreria@empresa.example', 'Alfanumerica', 'Direccion que Remite Email de Pagos')");
    if (!st || st->step() == Step::Error) throw std::runtime_error(c->last_error());
    write_text(config, "[mail]\ntransport = \"outbox\"\noutbox = \"" + outbox.string() + "\"\n");
  }
  std::vector<std::string> run_args() const { return orders.args("Email", {"--config", config.string()}); }
};

std::vector<std::string> column(Connection& c, const std::string& sql) {
  auto st = c.prepare(sql);
  std::vector<std::string> out;
  while (st && st->step() == Step::Row) out.push_back(st->column_text(0));
  return out;
}

// What a killed run leaves in its outbox: whole messages under numbers from 1
// without gaps, each notice the register calls "en bandeja" among them, the
// unfinished ones under hidden names only, and whole orders posted once each.
void expect_killed_outbox(const EmailCompany& company) {
  const std::vector<fs::path> filed = messages(company.outbox);
  for (std::size_t i = 0; i < filed.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%08zu.eml", i + 1);
    EXPECT_EQ(filed[i].filename().string(), name);
    expect_whole(filed[i]);
  }
  const auto c = company.orders.connect();
  std::set<std::string> present;
  for (const fs::path& p : filed) present.insert(p.string());
  const std::vector<std::string> claimed = column(*c, "SELECT AVISO FROM CHQ WHERE SALIDA_AVISO = 'en bandeja'");
  for (const std::string& a : claimed) EXPECT_TRUE(present.contains(a)) << a;
  EXPECT_LE(claimed.size(), filed.size());
  test::expect_posting_invariants(*c);
  std::error_code ec;
  for (fs::directory_iterator it(company.outbox, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() != ".eml") {
      EXPECT_EQ(it->path().filename().string().rfind(".tmp-", 0), 0u) << it->path();
    }
}

// After the kill, `reprint --pending` and `outbox send`: every notice due
// reaches the server exactly once, every committed cheque is on paper at
// least once, and each print of the reprint is recorded.
void expect_recovered(const EmailCompany& company) {
  const fs::path summary = company.orders.folder() / "reimpresion.json";
  const Outcome reprint = run_pgw52(company.orders.command(
      "reprint", {"--pending", "--destination", "Email", "--print", "no", "--config", company.config.string(),
                  "--tmpfile", (company.orders.folder() / "reimpresion").string(), "--summary", summary.string()}));
  ASSERT_EQ(reprint.status, 0) << reprint.err;
  if (!fs::exists(company.outbox)) {  // killed before its first order: nothing to send
    EXPECT_EQ(column(*company.orders.connect(), "SELECT N_CHEQUE FROM CHQ"), std::vector<std::string>{});
    return;
  }
  test::TestSmtpServer server(company.orders.folder() / "inbox");
  const Outcome sent = run_pgw52(
      {"outbox", "send", "--config", company.config.string(), "--db", company.db.target(), "--smtp", server.url()});
  ASSERT_EQ(sent.status, 0) << sent.err;

  const auto c = company.orders.connect();
  std::map<std::string, int> notices;  // per subject, which names the voucher
  for (const test::ReceivedMail& m : server.received()) ++notices[m.headers.at("Subject")];
  std::set<std::string> lost, twice;
  for (const std::string& voucher :
       column(*c, "SELECT N_CBTE FROM CHQ WHERE ESTADO = 'emitido' AND SALIDA_AVISO <> ''")) {
    const auto it = notices.find("Pago de Facturas con Comprobante No. " + voucher);
    if (it == notices.end()) {
      lost.insert(voucher);
    } else {
      if (it->second > 1) twice.insert(voucher);
      notices.erase(it);
    }
  }
  EXPECT_EQ(lost, std::set<std::string>{});
  EXPECT_EQ(twice, std::set<std::string>{});
  EXPECT_EQ(notices, (std::map<std::string, int>{}));  // notices for no cheque due
  EXPECT_EQ(column(*c, "SELECT N_CHEQUE FROM CHQ WHERE SALIDA_AVISO NOT IN ('', 'enviado')"),
            std::vector<std::string>{});
  EXPECT_EQ(column(*c, "SELECT N_CHEQUE FROM CHQ WHERE ESTADO = 'emitido' AND (SALIDA_CHEQUE <> 'impreso' OR NOT "
                       "EXISTS (SELECT 1 FROM CHQIMP P WHERE P.BANCO = CHQ.BANCO AND P.SUCURSAL = CHQ.SUCURSAL AND "
                       "P.CTA_BCO = CHQ.CTA_BCO AND P.N_CHEQUE = CHQ.N_CHEQUE))"),
            std::vector<std::string>{});
  if (fs::exists(summary)) {  // nothing was left to print again when the kill came after the notices
    std::ifstream in(summary);
    const nlohmann::json s = nlohmann::json::parse(in);
    std::set<std::string> on_paper;
    for (const nlohmann::json& o : s.at("orders"))
      if (o.at("page").is_string())
        on_paper.insert(o.at("bank").get<std::string>() + " " + o.at("cheque").get<std::string>());
    const std::string run = s.at("run").at("id").get<std::string>();
    std::set<std::string> recorded;
    auto st = c->prepare("SELECT BANCO, N_CHEQUE FROM CHQIMP WHERE CORRIDA = '" + run + "'");
    while (st && st->step() == Step::Row) recorded.insert(st->column_text(0) + " " + st->column_text(1));
    EXPECT_EQ(on_paper, recorded);
  }
  EXPECT_EQ(test::register_faults(*c), std::vector<std::string>{});
  EXPECT_EQ(hidden_files(company.outbox), std::vector<std::string>{});
}

TEST(Pgw52EmailCrash, KilledWhileFilingNoticesLeavesWholeNumberedMessagesOnly) {
  EmailCompany company;
  {
    Pgw52Process run(company.run_args());
    // The notices are filed after the last order: kill as soon as the first is.
    const auto give_up = steady_clock::now() + seconds(120);
    while (messages(company.outbox).empty() && steady_clock::now() < give_up)
      std::this_thread::sleep_for(milliseconds(1));
    run.send(SIGKILL);
    run.wait();
  }
  const std::vector<fs::path> filed = messages(company.outbox);
  ASSERT_FALSE(filed.empty()) << "the run filed no notice within two minutes";
  if (filed.size() == std::size_t(kOrders)) GTEST_SKIP() << "the run filed every notice before the kill landed";
  expect_killed_outbox(company);
  EXPECT_EQ(test::expect_posting_invariants(*company.orders.connect()).posted.size(), std::size_t(kOrders));
  expect_recovered(company);
}

TEST(Pgw52EmailCrash, KilledAtRandomMomentsNoNoticeIsLostOrSentTwiceAndEveryPrintIsRecorded) {
  milliseconds whole{0};
  {
    EmailCompany probe;
    Outcome o;
    whole = timed_run(probe.run_args(), o);
    ASSERT_EQ(o.status, 0) << o.err;
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", a whole run " + std::to_string(whole.count()) + " ms");
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, whole.count());
  for (int kill = 1; kill <= kRandomKills; ++kill) {
    const milliseconds at{moment(random)};
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(at.count()) + " ms");
    EmailCompany company;
    kill_after(company.run_args(), at);
    expect_killed_outbox(company);
    expect_recovered(company);
  }
}

}  // namespace
}  // namespace pgw52::e2e
