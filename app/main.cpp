// pgw52: the check run of the treasury application, from the command line.
//   pgw52 init --db FILE [--demo]
//   pgw52 run  --db FILE [--config FILE] [options] [KIND:CNS ...]
//   pgw52 outbox send [--config FILE] [--outbox DIR] [--smtp URL] [--db FILE]
//   pgw52 cheques [--db FILE] [--bank B --branch S --account C] [--from D --to D] [--state S] [--format F]
//   pgw52 positive-pay [--db FILE] --bank B --branch S --account C [--from D --to D | --new] [--output FILE]
//   pgw52 pending [--db FILE] [--company C] [--bank B] [--until D] [--format table|json|orders]
//   pgw52 cheque void|cancel --bank B --branch S --account C --number N --reason TEXT [--reissue] [options]
//   pgw52 reprint [--pending] [options] [KIND:CNS ...]
//   pgw52 calibrate --printer NAME [--tmpfile PATH] [--offset-x N --offset-y N]
//   pgw52 --version [--verbose]
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "data/cp1252.hpp"
#include "calibrate_command.hpp"
#include "calibration_options.hpp"
#include "cheque_commands.hpp"
#include "config_search.hpp"
#include "options.hpp"
#include "version.hpp"
#include "platform/mail/outbox_delivery.hpp"
#include "platform/page_folder.hpp"
#include "platform/preview.hpp"
#include "register_commands.hpp"
#include "run/pgw52.hpp"
#include "run_ending.hpp"
#include "services/demo_company.hpp"
#include "services/schema.hpp"
#include "usage_text.hpp"

using namespace pgw52;
using namespace pgw52::app;

namespace {

constexpr int kCompleted = kExitCompleted, kUsage = kExitUsage;

int fail(const std::string& message) {
  std::cerr << "pgw52: " << one_line(message) << "\n";
  return kUsage;
}

std::unique_ptr<Connection> open_database(const std::string& target, bool create) {
  if (target.empty()) throw UsageError{"--db is required"};
  std::string error;
  auto c = open_connection(target, create, error);
  if (!c) throw UsageError{error};
  return c;
}

int init_command(const std::string& db, bool demo) {
  auto c = open_database(db, true);
  std::string error;
  if (!create_schema(*c, error)) throw UsageError{error};
  if (demo && !load_demo_company(*c, error)) throw UsageError{error};
  std::cout << "Base de datos lista: " << db << (demo ? " (con la empresa de ejemplo)" : "") << "\n";
  return kCompleted;
}

// Values from the configuration file where no flag gave them.
void apply_config(const Config& cfg, CLI::App& run, RunOptions& o, std::vector<std::string>& orders_files) {
  cfg.require_known_keys(kConfigKeys);
  auto given = [&](const char* flag) { return run.get_option(flag)->count() > 0; };
  auto text = [&](const char* flag, const char* key, std::string& target) {
    if (!given(flag))
      if (auto v = cfg.text(key)) target = *v;
  };
  text("--db", "db", o.db);
  if (!given("--mode"))
    if (auto v = cfg.word("mode", {"post", "print"})) o.mode = *v;
  text("--user", "user", o.user);
  text("--application", "application", o.application);
  text("--company", "company", o.company);
  text("--tmpfile", "tmpfile", o.tmpfile);
  text("--printer", "printer", o.printer);
  text("--genprint", "genprint", o.genprint);
  if (!given("--destination"))
    if (auto v = cfg.text("destination")) o.destination = *v;
  if (!given("--copies"))
    if (auto v = cfg.number("copies")) {
      if (*v < 1 || *v > 32767) cfg.reject("copies", "must be from 1 to 32767");
      o.copies = int(*v);
    }
  if (!given("--landscape"))
    if (auto v = cfg.flag("landscape")) o.landscape = *v;
  if (!given("--font"))
    if (auto v = cfg.text("font")) o.font = parse_font(*v);
  if (!given("--print"))
    if (auto v = cfg.text("print")) {
      if (!parse_print_option(*v, o.print)) cfg.reject("print", "must be yes or no");
    }
  if (!given("--orders"))
    if (auto v = cfg.text("orders")) orders_files.push_back(*v);
  if (auto v = cfg.word("mail.transport", {"outbox", "smtp"})) o.mail.transport = *v;
  if (!given("--outbox"))
    if (auto v = cfg.text("mail.outbox")) o.mail.outbox = *v;
  if (!given("--smtp"))
    if (auto v = cfg.text("mail.smtp_url")) o.mail.smtp_url = *v;
  if (auto v = cfg.text("mail.smtp_user")) o.mail.smtp_user = *v;
  if (auto v = cfg.text("mail.smtp_password_file")) o.mail.smtp_password_file = *v;
  o.calibrations = read_calibrations(cfg, o.landscape);  // after landscape: the paper it checks against
}

void validate(RunOptions& o) {
  if (o.mode != "post" && o.mode != "print") throw UsageError{"--mode must be post or print"};
  if (o.copies < 1 || o.copies > 32767) throw UsageError{"--copies must be from 1 to 32767"};
  if (o.mail.transport != "outbox" && o.mail.transport != "smtp")
    throw UsageError{"mail.transport must be outbox or smtp"};
  check_tmpfile(o.tmpfile);
  if (o.summary) check_summary_target(*o.summary);
  if (o.mail.outbox.empty()) o.mail.outbox = default_outbox_dir(o.tmpfile);
}

void set_text(auto& field, const std::string& utf8, const char* what) {
  bool lossless = true;
  const std::string t = to_cp1252(utf8, &lossless);
  if (!lossless) throw UsageError{std::string(what) + " holds a character the database records cannot hold"};
  if (t.size() > field.width - (std::is_same_v<std::decay_t<decltype(field)>, CStr<std::decay_t<decltype(field)>::width>> ? 1 : 0))
    throw UsageError{std::string(what) + " is too long"};
  field = t;
}

int run_command(RunOptions& o) {
  validate(o);
  auto connection = open_database(o.db, false);
  std::string missing;
  if (!schema_present(*connection, missing))
    throw UsageError{"the database " + o.db + " lacks the check run's " + missing +
                     "; create or bring up to date its tables with: pgw52 init --db " + o.db};
  DataModule db(std::move(connection));
  for (const std::string& order : o.orders) {
    std::string kind, cns;
    parse_order(order, kind, cns);
    QGCIG_Record q;
    q.TIPO = kind;
    q.CNS = cns;
    db.GLO.QGCIG.push_back(q);
  }
  db.GLO.STRING99 = o.mode == "post" ? "0" : "1";
  set_text(db.GLO.CIAUSR, o.company, "--company");
  set_text(db.KVT.USUARIO, o.user, "--user");
  set_text(db.KVT.APLICACION, o.application, "--application");
  set_text(db.KVT.TMPFILE, o.tmpfile, "--tmpfile");
  set_text(db.KVT.GENPRINT, o.genprint, "--genprint");
  db.KVT.NCOPIAS = Short(o.copies);
  db.KVT.LANDSCAPE = o.landscape ? 1 : 0;
  if (o.font) {
    db.KVT.SLCFONT = 1;
    set_text(db.KVT.TYPEFACE, o.font->face, "--font");
    db.KVT.FONTSIZE = Long(o.font->size);
    db.KVT.FONTCOLOR = Long(o.font->color);
    db.KVT.FONTSTYLE = Long(o.font->style);
  }
  std::optional<std::string> destination;
  if (o.destination) {

    Str<9> probe;  // trailing blanks never count
    set_text(probe, std::string(clip(*o.destination)), "--destination");
    destination = std::string(probe.clipped());
  }

  TerminalUserInterface ui;
  Printer& printer = process_printer();
  if (!o.printer.empty()) printer.select(o.printer);
  MailService mail(o.mail, [](std::string_view line) { std::cerr << "pgw52: " << line << "\n"; });
  RunPlatform platform{ui, printer, &mail, destination, o.print, default_page_parent()};
  platform.calibrations = o.calibrations;
  const RunOutcome outcome = PGW52(db, platform);
  return end_run(outcome, {to_utf8(db.KVT.DESTINO.clipped()), o.tmpfile, db.error_log_lines()},
                 o.summary.value_or(""));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"pgw52: prints the checks and vouchers of a selection of payment orders", "pgw52"};
  app.require_subcommand(0, 1);  // none only with --version
  bool version = false, verbose = false;
  app.add_flag("--version", version, "Print the version of pgw52 (with --verbose also of its libraries) and exit");
  app.add_flag("--verbose", verbose,
               "With --version, also the versions of SQLite, libpq, cairo and libcurl; before a command, as its --verbose");

  std::string init_db;
  bool demo = false;
  auto* init = app.add_subcommand("init", "Create the check run's tables in a database (safe to run again)");
  init->add_option("--db", init_db, "SQLite file or postgresql:// URI")->required();
  init->add_flag("--demo", demo, "Also load a small sample company");

  RunOptions o;
  std::string config_file, print_text;
  std::vector<std::string> orders_files;
  std::string font_text;
  auto* run = app.add_subcommand("run", "Run the check run over the selected orders");
  run->add_option("--db", o.db, "SQLite file or postgresql:// URI");
  run->add_option("--config", config_file, "TOML configuration file (same names as the flags)")->check(CLI::ExistingFile);
  run->add_option("orders", o.orders, "KIND:CNS: one selected order; KIND \"N\" = individual order, any other = global");
  run->add_option("--orders", orders_files, "File with one KIND:CNS a line")
      ->allow_extra_args(false)
      ->take_all()
      ->check(CLI::ExistingFile);
  run->add_option("--mode", o.mode, "post (posting run) or print (print-only run); default print")
      ->check(CLI::IsMember({"post", "print"}));
  run->add_option("--user", o.user, "User (KVT:USUARIO)");
  run->add_option("--application", o.application, "Application code (KVT:APLICACION)");
  run->add_option("--company", o.company, "Company of the user (GLO:CIAUSR)");
  run->add_option("--tmpfile", o.tmpfile, "Base path of every output file (KVT:TMPFILE); default ./cheques");
  std::string destination_text;
  auto* dest = run->add_option("--destination", destination_text, "Device choice answered in advance: Impresora, Disco, Archivo, MetaFile, Email, or any word");
  run->add_option("--copies", o.copies, "Number of copies (KVT:NCOPIAS), default 1")->check(CLI::Range(1, 32767));
  run->add_option("--printer", o.printer, "Current printer (default: the system's default printer)");
  run->add_option("--genprint", o.genprint, "Printer of the Disco destination (KVT:GENPRINT)");
  run->add_flag("--landscape", o.landscape, "Print the report in landscape (KVT:LANDSCAPE = 1)");
  run->add_option("--font", font_text, "FACE,SIZE,COLOR,STYLE: one font for every control (KVT:SLCFONT = 1)");
  run->add_option("--print", print_text, "The preview's answer when nobody can be asked: yes or no (default no)")
      ->check(CLI::IsMember({"yes", "no"}, CLI::ignore_case));
  run->add_option("--outbox", o.mail.outbox, "Folder of the payment notices (mail.outbox); default: outbox beside --tmpfile");
  run->add_option("--smtp", o.mail.smtp_url, "SMTP server URL (mail.smtp_url), e.g. smtp://127.0.0.1:2525");
  run->add_option("--summary", o.summary, "Write the run's summary as JSON into FILE (- = standard output)");
  run->add_flag("--verbose", verbose, "Say which configuration file is read");

  std::string outbox_config;
  MailSettings outbox_mail;
  std::string outbox_tmpfile = "cheques";
  auto* outbox = app.add_subcommand("outbox", "Payment notices kept in the outbox");
  auto* send = outbox->add_subcommand("send", "Send every notice waiting in the outbox");
  outbox->require_subcommand(1);
  send->add_option("--config", outbox_config, "TOML configuration file")->check(CLI::ExistingFile);
  send->add_option("--outbox", outbox_mail.outbox, "Folder of the payment notices");
  send->add_option("--smtp", outbox_mail.smtp_url, "SMTP server URL");
  send->add_option("--tmpfile", outbox_tmpfile, "Base path of the run's output, whose outbox folder is meant");
  send->add_flag("--verbose", verbose, "Say which configuration file is read");
  std::string outbox_db;
  send->add_option("--db", outbox_db, "Database whose cheque register learns of the notices sent");
  RegisterCommands registers(app, verbose);
  ChequeCommands cheque_commands(app, verbose, [](RunOptions& options) { return run_command(options); });

  CalibrateOptions calibrate_options;
  auto* calibrate = add_calibrate_command(app, calibrate_options, verbose);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "pgw52: " << one_line(with_short_arguments(e.what(), {argv + 1, argv + argc})) << "\n";
    return kUsage;
  }
  if (version) {
    std::cout << version_text(verbose);
    return kCompleted;
  }
  if (app.get_subcommands().empty())
    return fail("a subcommand is required: init, run, outbox, cheques, positive-pay, pending, cheque, reprint or calibrate (see pgw52 --help)");

  try {
    if (*init) return init_command(init_db, demo);
    if (*calibrate) return calibrate_command(calibrate_options, verbose);
    if (*run) {
      if (dest->count() > 0) o.destination = destination_text;
      if (!font_text.empty()) o.font = parse_font(font_text);
      if (!print_text.empty() && !parse_print_option(print_text, o.print)) throw UsageError{"--print must be yes or no"};
      if (auto file = config_file_to_read(config_file, verbose); !file.empty())
        apply_config(Config(file), *run, o, orders_files);
      for (const std::string& f : orders_files)
        for (std::string& order : read_orders_file(f)) o.orders.push_back(std::move(order));
      for (const std::string& order : o.orders) {
        std::string kind, cns;
        parse_order(order, kind, cns);
      }
      warn_pending_checks(o.db);
      return run_command(o);
    }
    if (*send) {
      if (auto file = config_file_to_read(outbox_config, verbose); !file.empty()) {
        Config cfg(file);
        cfg.require_known_keys(kConfigKeys);  // a run's configuration file serves here too
        if (auto v = cfg.word("mail.transport", {"outbox", "smtp"})) outbox_mail.transport = *v;
        if (outbox_mail.outbox.empty())
          if (auto v = cfg.text("mail.outbox")) outbox_mail.outbox = *v;
        if (outbox_mail.smtp_url.empty())
          if (auto v = cfg.text("mail.smtp_url")) outbox_mail.smtp_url = *v;
        if (auto v = cfg.text("mail.smtp_user")) outbox_mail.smtp_user = *v;
        if (auto v = cfg.text("mail.smtp_password_file")) outbox_mail.smtp_password_file = *v;
        if (auto v = cfg.text("tmpfile")) outbox_tmpfile = *v;
        if (auto v = cfg.text("db"); v && outbox_db.empty()) outbox_db = *v;
      }
      if (outbox_mail.outbox.empty()) outbox_mail.outbox = default_outbox_dir(outbox_tmpfile);
      return send_outbox(outbox_mail, std::cerr, notices_sent_in_register(outbox_db));
    }
    if (auto status = registers.run()) return *status;
    if (auto status = cheque_commands.run()) return *status;
  } catch (const UsageError& e) {
    return fail(e.message);
  } catch (const std::exception& e) {
    // A fault of the platform: one clear line; an order under way was rolled back.
    std::cerr << "pgw52: " << e.what() << "\n";
    return kExitFault;
  }
  return kUsage;
}
