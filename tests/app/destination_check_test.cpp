// A posting run whose destination cannot take its output stops before the
// first order, with one line that says why and exit status 3.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/sample_company.hpp"
#include "support/cups_server.hpp"
#include "support/read_only_folder.hpp"

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

const std::vector<std::string> kOrders = {"N:OP-0001", "N:OP-0002"};

struct StopCase {
  const char* name;
  std::vector<std::string> args;  // besides --mode post, the orders and (unless given) --tmpfile
  const char* said;               // part of the one line on standard error
  std::string config;             // a configuration file's text, when the case has one
  std::map<std::string, std::string> env;
};

StopCase stop_case(const char* name, std::vector<std::string> args, const char* said,
                   std::map<std::string, std::string> env = {}) {
  return StopCase{name, std::move(args), said, {}, std::move(env)};
}

// Runs the case and checks that nothing was posted, logged or written, and
// that the run's page folder is gone again.
void expect_stops_before_posting(const SampleCompany& company, const StopCase& c) {
  SCOPED_TRACE(c.name);
  std::vector<std::string> args = c.args;
  if (std::find(args.begin(), args.end(), "--tmpfile") == args.end())
    args.insert(args.end(), {"--tmpfile", company.base()});
  if (!c.config.empty()) {
    write_text(company.folder() / "pgw52.toml", c.config);
    args.insert(args.end(), {"--config", (company.folder() / "pgw52.toml").string()});
  }
  args.insert(args.end(), {"--mode", "post"});
  args.insert(args.end(), kOrders.begin(), kOrders.end());
  const std::string before = database_dump(company.db());
  const std::vector<std::string> files = files_below(company.folder());

  Pgw52Process run(company.run_args(args), c.env);
  const Outcome o = run.wait();
  EXPECT_EQ(o.status, 3) << o.err;
  ASSERT_EQ(lines_of(o.notes()).size(), 1u) << o.err;
  EXPECT_EQ(o.err.rfind("pgw52: Corrida detenida antes de la primera orden: ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
  EXPECT_EQ(database_dump(company.db()), before) << "the run wrote to the database";
  EXPECT_EQ(files_below(company.folder()), files) << "the run left files";
  if (!c.env.contains("TMPDIR")) {
    EXPECT_TRUE(fs::is_empty(run.scratch_tmp())) << "the page folder was left";
  }
}

TEST(Pgw52DestinationCheck, PagesThatMayBePrintedNeedAPrintServerThatAnswers) {
  SampleCompany company;
  // The tests' print server socket is one where nobody listens.
  expect_stops_before_posting(
      company, stop_case("no print server", {"--destination", "Impresora", "--print", "yes"}, "no responde"));
}

TEST(Pgw52DestinationCheck, PagesThatMayBePrintedNeedAPrinterThatTheServerKnows) {
  test::CupsServer& cups = test::CupsServer::shared();
  PGW52_NEED_CUPS(cups);
  SampleCompany company;
  expect_stops_before_posting(
      company, stop_case("unknown printer", {"--destination", "MetaFile", "--print", "yes", "--printer", "NO-EXISTE"},
                         "La impresora \"NO-EXISTE\" no existe", {{"CUPS_SERVER", cups.socket()}}));
}

TEST(Pgw52DestinationCheck, EmailNeedsUsableMailSettings) {
  SampleCompany company;
  const fs::path password = company.folder() / "clave.txt";
  write_text(password, "secreto\n");
  ::chmod(password.c_str(), 0644);
  // An "Email" run whose notices go out by SMTP, with --smtp URL (none when empty) and more [mail] keys.
  auto mail_case = [](const char* name, const std::string& url, const char* said, const std::string& more = "") {
    StopCase c{name, {"--destination", "Email"}, said, "[mail]\ntransport = \"smtp\"\n" + more, {}};
    if (!url.empty()) c.args.insert(c.args.end(), {"--smtp", url});
    return c;
  };
  const std::vector<StopCase> cases = {
      mail_case("URL without its scheme's slashes", "smtp:127.0.0.1:2525", "mail.smtp_url"),
      mail_case("URL of another protocol", "http://127.0.0.1/", "smtp://"),
      mail_case("no URL", "", "mail.smtp_url no está definido"),
      mail_case("password in the URL", "smtp://tesoreria:clave@127.0.0.1:2525", "lleva una contraseña"),
      mail_case("password file that others may read", "smtp://127.0.0.1:2525", "chmod 600",
                "smtp_user = \"tesoreria\"\nsmtp_password_file = \"" + password.string() + "\"\n"),
  };
  for (const StopCase& c : cases) expect_stops_before_posting(company, c);
}

TEST(Pgw52DestinationCheck, EmailNeedsAnOutboxThatTakesFiles) {
  SampleCompany company;
  test::ReadOnlyFolder outbox(company.folder() / "avisos");
  PGW52_NEED_READ_ONLY(outbox);
  expect_stops_before_posting(
      company, stop_case("outbox", {"--destination", "Email", "--outbox", (outbox.path() / "nuevos").string()},
                         "la carpeta de los avisos"));
}

TEST(Pgw52DestinationCheck, OutputAndPageFoldersMustTakeFiles) {
  SampleCompany company;
  test::ReadOnlyFolder output(company.folder() / "solo lectura");
  PGW52_NEED_READ_ONLY(output);
  test::ReadOnlyFolder pages(company.folder() / "paginas");
  PGW52_NEED_READ_ONLY(pages);
  expect_stops_before_posting(
      company,
      stop_case("output folder", {"--destination", "Archivo", "--tmpfile", (output.path() / "cheques").string()},
                "La carpeta de salida"));
  expect_stops_before_posting(company, stop_case("page folder", {"--destination", "MetaFile"}, "carpeta de las páginas",
                                                 {{"TMPDIR", pages.path().string()}}));
}

// What the check does not ask for: a print server when the answer is no or
// "Disco" prints into its file, the mail server itself, a sender.
TEST(Pgw52DestinationCheck, AsksNothingTheDestinationDoesNotNeed) {
  SampleCompany company;
  company.sql("DELETE FROM VSV WHERE NOMBRE = 'RPT:DirEnviaPago'");
  write_text(company.folder() / "pgw52.toml", "[mail]\ntransport = \"smtp\"\n");
  struct GoCase {
    const char* name;
    std::vector<std::string> args;
    const char* said;  // part of standard error, "" when it says nothing
  } cases[] = {
      {"answer no", {"--destination", "Impresora", "--print", "no"}, ""},
      {"Disco", {"--destination", "Disco", "--genprint", "Impresora que no existe", "--print", "yes"}, ""},
      {"Email whose mail server is down and whose sender is missing",
       {"--destination", "Email", "--config", (company.folder() / "pgw52.toml").string(), "--smtp",
        "smtp://127.0.0.1:9"},
       "Revise la Variable RPT:DirEnviaPago: Defina el Email del Remiten del Correo"},
  };
  for (const GoCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--tmpfile", company.base(), "N:OP-0001"});
    const Outcome o = company.run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    if (*c.said)
      EXPECT_EQ(o.notes(), std::string(c.said) + "\n");
    else
      EXPECT_EQ(o.notes(), "");
  }
}

}  // namespace
}  // namespace pgw52::e2e
