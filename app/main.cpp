// pgw52: the check run of the treasury application, from the command line.
//   pgw52 init --db FILE [--demo]
//   pgw52 run  --db FILE [--config FILE] [options] [KIND:CNS ...]
//   pgw52 outbox send [--config FILE] [--outbox DIR] [--smtp URL] [--db FILE]
//   pgw52 cheques [--db FILE] [--bank B --branch S --account C] [--from D --to D] [--state S] [--format F]
//   pgw52 positive-pay [--db FILE] --bank B --branch S --account C [--from D --to D | --new] [--output FILE]
//   pgw52 errors [--db FILE] [--run ID | --last] [--format table|json]
//   pgw52 pending [--db FILE] [--company C] [--bank B] [--until D] [--format table|json|orders]
//   pgw52 cheque void|cancel --bank B --branch S --account C --number N --reason TEXT [--reissue] [options]
//   pgw52 cheque show --bank B --branch S --account C --number N [--format table|json]
//   pgw52 reprint [--pending] [options] [KIND:CNS ...]
//   pgw52 users list|grant|revoke --db FILE [--identity I --user U]
//   pgw52 paid-import --bank B --branch S --account C [options] FILE ...
//   pgw52 outstanding [--bank B --branch S --account C] [--as-of D] [--stale [DAYS]] [--format F]
//   pgw52 exceptions [--bank B --branch S --account C] [--open] [--format F] | exceptions resolve --id N --note TEXT
//   pgw52 calibrate --printer NAME [--tmpfile PATH] [--offset-x N --offset-y N]
//   pgw52 --version [--verbose]
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <stdexcept>
#include <iostream>

#include "data/cp1252.hpp"
#include "document/check_report_layout.hpp"
#include "calibrate_command.hpp"
#include "config/calibration_options.hpp"
#include "cheque_commands.hpp"
#include "config/config_search.hpp"
#include "config/options.hpp"
#include "config/run_request.hpp"
#include "paid_commands.hpp"
#include "version.hpp"
#include "platform/mail/outbox_delivery.hpp"
#include "platform/page_folder.hpp"
#include "platform/preview.hpp"
#include "register_commands.hpp"
#include "run/pgw52.hpp"
#include "register/error_listing.hpp"
#include "run_ending.hpp"
#include "platform/messages.hpp"
#include "cli_messages.hpp"
#include "services/demo_company.hpp"
#include "services/schema.hpp"
#include "config/usage_text.hpp"
#include "users_command.hpp"
#include "services/identity.hpp"

using namespace pgw52;
using namespace pgw52::app;
using namespace pgw52::config;

namespace {

constexpr int kCompleted = kExitCompleted, kUsage = kExitUsage;

// Returns the usage status so that main can report and leave in one statement.
int fail(const std::string& message) {
  std::cerr << "pgw52: " << one_line(message) << "\n";
  return kUsage;
}

// Gives back an open connection or throws, so callers need no null check. Only init passes true
// for create; a run wants a database that is already there.
std::unique_ptr<Connection> open_database(const std::string& target, bool create) {
  if (target.empty()) throw UsageError{tr("falta --db")};
  std::string error;
  auto c = open_connection(target, create, error);
  if (!c) throw UsageError{error};
  return c;
}

// The first word that is not an option names the command; one that names
// none is told as such, with the commands there are.
std::optional<std::string> unknown_command(CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.empty() || word[0] == '-') continue;
    std::string names;
    for (const CLI::App* c : app.get_subcommands([](CLI::App*) { return true; })) {
      if (c->check_name(word)) return std::nullopt;
      names += (names.empty() ? "" : ", ") + c->get_name();
    }
    return trf("comando desconocido: {}; los comandos son: {} (vea pgw52 --help)", quoted_input(word), names);
  }
  return std::nullopt;
}

int init_command(const std::string& db, bool demo) {
  auto c = open_database(db, true);
  std::string error;
  if (!create_schema(*c, error)) throw UsageError{error};
  if (demo && !load_demo_company(*c, error)) throw UsageError{error};
  std::cout << (demo ? trf("pgw52: base de datos lista: {} (con la empresa de ejemplo)", db)
                     : trf("pgw52: base de datos lista: {}", db))
            << "\n";
  IdentityUsers rows;
  if (!identity_users(*c, "", rows, error)) throw std::runtime_error(error);
  if (!rows.restricted) std::cout << "pgw52: " << unrestricted_notice() << "\n";
  return kCompleted;
}

void validate(RunRequest& o) {
  check_run_request(o);
  if (o.summary) check_summary_target(*o.summary);
}

int run_command(RunRequest& o, bool verbose) {
  validate(o);
  auto connection = open_database(o.db, false);
  std::string missing;
  if (!schema_present(*connection, missing))
    throw UsageError{trf("a la base de datos {0} le falta {1} de la corrida de cheques; cree o ponga al día sus "
                         "tablas con: pgw52 init --db {0}",
                         o.db, missing)};
  // The access check of the run refuses an identity that may not act as the user.
  acting_identity(*connection, o.user, verbose);
  DataModule db(std::move(connection));
  fill_run_data(o, db.GLO, db.KVT);
  const std::optional<std::string> destination = run_destination(o);

  TerminalUserInterface ui;
  Printer& printer = process_printer();
  if (!o.printer.empty()) printer.select(o.printer);
  MailService mail(o.mail, [](std::string_view line) { std::cerr << "pgw52: " << line << "\n"; });
  RunPlatform platform{ui, printer, &mail, destination, o.print, default_page_parent()};
  platform.calibrations = o.calibrations;
  platform.print_answer_given = o.print_given;
  platform.reissue = o.reissue;
  const RunOutcome outcome = PGW52(db, platform);
  const int status =
      end_run(outcome, {to_utf8(db.KVT.DESTINO.clipped()), o.tmpfile, db.error_log_lines()}, o.summary.value_or(""));
  if (db.error_log_lines() > 0) write_error_excerpt(db.connection(), outcome.id, std::cerr);
  return status;
}

}  // namespace

int main(int argc, char** argv) try {
  start_messages();
  CLI::App app{tr("pgw52: imprime los cheques y comprobantes de una selección de órdenes de pago"), "pgw52"};
  app.require_subcommand(0, 1);  // none only with --version
  bool version = false, verbose = false;
  app.add_flag("--version", version,
               tr("Muestra la versión de pgw52 (con --verbose también la de sus bibliotecas) y termina"));
  app.add_flag("--verbose", verbose,
               tr("Con --version, también las versiones de SQLite, libpq, cairo y libcurl; antes de un subcomando, "
                  "como su --verbose"));

  std::string init_db;
  bool demo = false;
  auto* init = app.add_subcommand(
      "init", tr("Crea las tablas de la corrida de cheques en una base de datos (se puede repetir sin riesgo)"));
  init->add_option("--db", init_db, tr("Archivo SQLite o URI postgresql://"))->required();
  init->add_flag("--demo", demo, tr("Carga además una pequeña empresa de ejemplo"));

  RunRequest o;
  std::string config_file, print_text;
  std::vector<std::string> orders_files;
  std::string font_text;
  auto* run = app.add_subcommand("run", tr("Hace la corrida de cheques de las órdenes seleccionadas"));
  run->add_option("--db", o.db, tr("Archivo SQLite o URI postgresql://"));
  run->add_option("--config", config_file, tr("Archivo de configuración TOML (los mismos nombres que las opciones)"))
      ->check(CLI::ExistingFile);
  run->add_option("orders", o.orders,
                  tr("TIPO:CNS: una orden seleccionada, por su tipo y consecutivo; TIPO \"N\" = orden individual, "
                     "cualquier otro = global"));
  run->add_option("--orders", orders_files, tr("Archivo con un TIPO:CNS por línea"))
      ->allow_extra_args(false)
      ->take_all()
      ->check(CLI::ExistingFile);
  run->add_option("--mode", o.mode, tr("post (corrida que contabiliza) o print (solo imprime); por omisión print"))
      ->check(CLI::IsMember({"post", "print"}));
  run->add_option("--user", o.user, tr("El usuario que hace la corrida"));
  run->add_option("--application", o.application, tr("El código de la aplicación cuyo acceso se revisa"));
  run->add_option("--company", o.company, tr("La compañía del usuario"));
  run->add_option("--tmpfile", o.tmpfile, tr("Ruta base de todo archivo de salida; por omisión ./cheques"));
  std::string destination_text;
  auto* dest = run->add_option("--destination", destination_text,
                               tr("Elección del dispositivo respondida de antemano: Impresora, Disco, Archivo, "
                                  "MetaFile, Email o cualquier palabra"));
  run->add_option("--copies", o.copies, tr("Número de copias; por omisión 1"))->transform(decimal_number({1, 32767}));
  run->add_option("--printer", o.printer, tr("Impresora actual (por omisión: la predeterminada del sistema)"));
  run->add_option("--genprint", o.genprint, tr("Impresora del destino Disco, que imprime en el archivo de salida"));
  run->add_flag("--landscape", o.landscape, tr("Imprime el reporte en horizontal"));
  run->add_option("--font", font_text,
                  tr("LETRA,TAMAÑO,COLOR,ESTILO: una misma fuente para todo el texto de los cheques"));
  run->add_option("--print", print_text,
                  tr("La respuesta de la vista previa cuando no hay a quién preguntar: yes o no (por omisión no: los "
                     "cheques que solo llegan al papel por la impresora quedan pendientes)"))
      ->check(CLI::IsMember({"yes", "no"}, CLI::ignore_case));
  run->add_option("--outbox", o.mail.outbox,
                  tr("Carpeta de los avisos de pago (mail.outbox); por omisión: outbox junto a --tmpfile"));
  run->add_option("--smtp", o.mail.smtp_url, tr("URL del servidor SMTP (mail.smtp_url), p. ej. smtp://127.0.0.1:2525"));
  run->add_option("--summary", o.summary,
                  tr("Escribe el resumen de la corrida en JSON en ARCHIVO (- = salida estándar)"));
  run->add_flag("--verbose", verbose, tr("Dice qué archivo de configuración se lee"));

  std::string outbox_config;
  MailSettings outbox_mail;
  std::string outbox_tmpfile = "cheques";
  auto* outbox = app.add_subcommand("outbox", tr("Avisos de pago guardados en la bandeja de salida"));
  auto* send = outbox->add_subcommand("send", tr("Envía todo aviso que espera en la bandeja de salida"));
  outbox->require_subcommand(1);
  send->add_option("--config", outbox_config, tr("Archivo de configuración TOML"))->check(CLI::ExistingFile);
  send->add_option("--outbox", outbox_mail.outbox, tr("Carpeta de los avisos de pago"));
  send->add_option("--smtp", outbox_mail.smtp_url, tr("URL del servidor SMTP"));
  send->add_option("--tmpfile", outbox_tmpfile, tr("Ruta base de la salida de la corrida, cuya carpeta outbox se usa"));
  send->add_flag("--verbose", verbose, tr("Dice qué archivo de configuración se lee"));
  std::string outbox_db;
  send->add_option("--db", outbox_db, tr("Base de datos cuyo registro de cheques se entera de los avisos enviados"));
  RegisterCommands registers(app, verbose);
  ChequeCommands cheque_commands(app, verbose,
                                 [&verbose](RunRequest& options) { return run_command(options, verbose); });
  registers.add_cheque_show(*app.get_subcommand("cheque"));
  UsersCommands users(app, verbose);
  PaidCommands paid_commands(app, verbose);

  CalibrateOptions calibrate_options;
  auto* calibrate = add_calibrate_command(app, calibrate_options, verbose);

  use_own_language(app);
  if (const auto unknown = unknown_command(app, argc, argv)) return fail(*unknown);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "pgw52: " << one_line(with_short_arguments(parse_error_text(e), {argv + 1, argv + argc})) << "\n";
    return kUsage;
  }
  if (version) {
    std::cout << version_text(verbose);
    return kCompleted;
  }
  if (app.get_subcommands().empty())
    return fail(tr("falta un subcomando: init, run, outbox, cheques, positive-pay, pending, errors, cheque, reprint, "
                   "users, paid-import, outstanding, exceptions o calibrate (vea pgw52 --help)"));

  try {
    if (*init) return init_command(init_db, demo);
    if (*calibrate) return calibrate_command(calibrate_options, verbose);
    if (*run) {
      if (dest->count() > 0) o.destination = destination_text;
      if (!font_text.empty()) o.font = parse_font(font_text);
      if (!print_text.empty() && !parse_print_option(print_text, o.print))
        throw UsageError{tr("--print debe ser yes o no")};
      o.print_given = !print_text.empty();
      if (auto file = config_file_to_read(config_file, verbose); !file.empty())
        read_run_config(
            Config(file), o, [&](const char* flag) { return run->get_option(flag)->count() > 0; }, orders_files,
            check_report_off_paper);
      for (const std::string& f : orders_files)
        for (std::string& order : read_orders_file(f)) o.orders.push_back(std::move(order));
      for (const std::string& order : o.orders) {
        std::string kind, cns;
        parse_order(order, kind, cns);
      }
      warn_pending_checks(o.db);
      return run_command(o, verbose);
    }
    if (*send) {
      if (auto file = config_file_to_read(outbox_config, verbose); !file.empty()) {
        Config cfg(file);
        cfg.require_known_keys(kConfigKeys);  // a run's configuration file serves here too
        read_mail_config(cfg, outbox_mail, !outbox_mail.outbox.empty(), !outbox_mail.smtp_url.empty());
        if (auto v = cfg.text("tmpfile")) outbox_tmpfile = *v;
        if (auto v = cfg.text("db"); v && outbox_db.empty()) outbox_db = *v;
      }
      if (outbox_mail.outbox.empty()) outbox_mail.outbox = default_outbox_dir(outbox_tmpfile);
      const auto claim = claim_outbox_of(nullptr, outbox_db, outbox_mail.outbox);
      return send_outbox(outbox_mail, std::cerr, notices_sent_in_register(outbox_db));
    }
    if (auto status = registers.run()) return *status;
    if (auto status = cheque_commands.run()) return *status;
    if (auto status = users.run()) return *status;
    if (auto status = paid_commands.run()) return *status;
  } catch (const UsageError& e) {
    return fail(e.message);
  } catch (const std::exception& e) {
    // A fault of the platform: one clear line; an order under way was rolled back.
    std::cerr << "pgw52: " << e.what() << "\n";
    return kExitFault;
  }
  return kUsage;
} catch (const std::exception& e) {
  // Out of memory while the command line is set up, or the like: one line and
  // the fault status, as for a fault of the run, not an abort.
  std::cerr << "pgw52: " << e.what() << "\n";
  return kExitFault;
}
