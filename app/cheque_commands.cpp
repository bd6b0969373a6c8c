/*
 * Voids or cancels a registered cheque and prints cheques again, sending each print through the
 * print_run callback as a print-only run. The constructor binds the flags to members shared by its
 * subcommands, run() picks the one that was parsed, and the configuration file then fills what no
 * flag gave. For a reissue, options, access and output are checked before the register is changed,
 * because the change is committed before its check is printed. From then on a print that fails is
 * reported as output still pending. A separate function warns, ahead of a run, about cheques left
 * unprinted.
 */
#include "cheque_commands.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "cli_messages.hpp"
#include "config/config_search.hpp"
#include "config/run_request.hpp"
#include "document/check_report_layout.hpp"
#include "platform/messages.hpp"
#include "platform/page_folder.hpp"
#include "platform/preview.hpp"
#include "platform/mail/mail_settings.hpp"
#include "register/cheque_void.hpp"
#include "register_commands.hpp"
#include "register/reprint_selection.hpp"
#include "run/destination_check.hpp"
#include "run/run_outcome.hpp"
#include "run_ending.hpp"
#include "services/connection.hpp"
#include "services/cont_cig.hpp"
#include "services/schema.hpp"
#include "users_command.hpp"

namespace pgw52::app {

using namespace pgw52::config;
namespace {

constexpr int kRefused = kExitNotCompleted, kFault = kExitFault;

// The destination and the print answer stay as text outside the request, so that an empty string
// can mean "not given" when the configuration file is merged; read_output_options moves them in
// later.
void add_output_options(CLI::App* c, RunRequest& o, std::string& destination, std::string& print_text) {
  c->add_option("--tmpfile", o.tmpfile, tr("Ruta base de todo archivo de salida; por omisión ./cheques"));
  c->add_option("--destination", destination,
                tr("Elección del dispositivo respondida de antemano: Impresora, Disco, Archivo, MetaFile, Email o "
                   "cualquier palabra"));
  c->add_option("--copies", o.copies, tr("Número de copias; por omisión 1"))->transform(decimal_number({1, 32767}));
  c->add_option("--printer", o.printer, tr("Impresora actual (por omisión: la predeterminada del sistema)"));
  c->add_option("--genprint", o.genprint, tr("Impresora del destino Disco, que imprime en el archivo de salida"));
  c->add_option("--print", print_text,
                tr("La respuesta de la vista previa cuando no hay a quién preguntar: yes o no (por omisión no: los "
                   "cheques que solo llegan al papel por la impresora quedan pendientes)"))
      ->check(CLI::IsMember({"yes", "no"}, CLI::ignore_case));
  c->add_option("--outbox", o.mail.outbox,
                tr("Carpeta de los avisos de pago (mail.outbox); por omisión: outbox junto a --tmpfile"));
  c->add_option("--smtp", o.mail.smtp_url, tr("URL del servidor SMTP (mail.smtp_url), p. ej. smtp://127.0.0.1:2525"));
  c->add_option("--summary", o.summary,
                tr("Escribe el resumen de la corrida en JSON en ARCHIVO (- = salida estándar)"));
}

void add_identity_options(CLI::App* c, RunRequest& o, std::string& config, bool& verbose) {
  c->add_option("--db", o.db, tr("Archivo SQLite o URI postgresql://"));
  c->add_option("--config", config, tr("Archivo de configuración TOML (los mismos nombres que las opciones de run)"))
      ->check(CLI::ExistingFile);
  c->add_option("--user", o.user, tr("El usuario que hace la corrida"));
  c->add_option("--application", o.application, tr("El código de la aplicación cuyo acceso se revisa"));
  c->add_option("--company", o.company, tr("La compañía del usuario"));
  c->add_flag("--verbose", verbose, tr("Dice qué archivo de configuración se lee"));
}

// Both cheque subcommands bind the same variables. That works because the parent accepts exactly
// one subcommand, so only one of them fills the values.
CLI::App* add_void_command(CLI::App* parent, const char* name, const std::string& about, RunRequest& o,
                           std::string& config, bool& verbose, std::string& bank, std::string& branch,
                           std::string& account, long long& number, std::string& reason) {
  auto* c = parent->add_subcommand(name, about);
  add_identity_options(c, o, config, verbose);
  c->add_option("--bank", bank, tr("Banco de la cuenta pagadora"))->required();
  c->add_option("--branch", branch, tr("Sucursal de la cuenta pagadora"))->required();
  c->add_option("--account", account, tr("La cuenta pagadora"))->required();
  c->add_option("--number", number, tr("El número del cheque"))
      ->required()
      ->transform(decimal_number({1, kLargestChequeNumber}));
  c->add_option("--reason", reason, tr("Por qué se anula el cheque (queda en el registro)"))->required();
  return c;
}

// Opens a register that must already exist: the false passed to open_connection is its create
// argument. Each failure is thrown as a UsageError, so callers get a usable connection or none.
std::unique_ptr<Connection> open_db(const std::string& db) {
  if (db.empty()) throw UsageError{tr("falta --db")};
  std::string error;
  auto c = open_connection(db, false, error);
  if (!c) throw UsageError{error};
  // Tested apart from the full schema, so that a database with no cheque register is told so
  // plainly instead of being reported as lacking one item.
  if (!c->table_exists("CHQ"))
    throw UsageError{
        trf("la base de datos {0} no tiene registro de cheques (falta CHQ); créelo con: pgw52 init --db {0}", db)};
  // A register of an older version lacks columns a change of a cheque writes.
  if (std::string missing; !schema_present(*c, missing))
    throw UsageError{trf("a la base de datos {0} le falta {1} de la corrida de cheques; cree o ponga al día sus "
                         "tablas con: pgw52 init --db {0}",
                         db, missing)};
  return c;
}

// Returns the status it is given so that a caller can report and leave in one statement. The
// default is for a request that was turned down; a failure to read or write passes kFault.
int refuse(const std::string& line, int status = kRefused) {
  std::cerr << "pgw52: " << line << "\n";
  return status;
}

// What the print of a reissued check needs, checked as a run checks its
// destination, before the reissue changes anything; empty when it can go.
std::string reissue_output_problem(const RunRequest& o, const std::string& destination) {
  check_tmpfile(o.tmpfile);
  if (o.summary) check_summary_target(*o.summary);
  const PageFolder pages(default_page_parent());
  // A local printer takes the settings of this check, leaving the one the print run uses
  // untouched.
  Printer printer;
  if (!o.printer.empty()) printer.select(o.printer);
  const Destination chosen = Destination::parse(destination);
  printer.set_print_to_file(chosen.prints_to_file());
  // Works on a copy, so the default outbox filled in for the check is not written back into the
  // request.
  MailSettings mail = o.mail;
  if (mail.outbox.empty()) mail.outbox = default_outbox_dir(o.tmpfile);
  return destination_problem({chosen, o.tmpfile, pages.path(), pages.error(), o.print, printer, &mail});
}

}  // namespace

// The parser keeps references to the members bound here, so the object must stay in place and
// alive until the command line has been parsed and run() has returned. The verbose flag is the
// caller's own variable, shared with its other commands.
ChequeCommands::ChequeCommands(CLI::App& app, bool& verbose, std::function<int(RunRequest&)> print_run)
    : verbose_(verbose), print_run_(std::move(print_run)) {
  auto* cheque = app.add_subcommand(
      "cheque", tr("Anula un cheque registrado (y lo reemplaza), cancela su pago o muestra su historia"));
  cheque->require_subcommand(1);
  void_ = add_void_command(cheque, "void",
                           tr("Anula un cheque; con --reissue da a su pago el número siguiente y lo imprime"), o_,
                           config_, verbose_, bank_, branch_, account_, number_, reason_);
  void_->add_flag("--reissue", reissue_,
                  tr("Da al mismo pago el siguiente número de cheque de la cuenta e imprime su cheque"));
  // Void takes the output options because --reissue prints; cancel prints no check and has none of
  // them.
  add_output_options(void_, o_, destination_, print_text_);
  cancel_ = add_void_command(cheque, "cancel",
                             tr("Anula un cheque, contabiliza un comprobante de reversión y libera su orden"), o_,
                             config_, verbose_, bank_, branch_, account_, number_, reason_);

  reprint_ = app.add_subcommand(
      "reprint", tr("Imprime de nuevo los cheques de órdenes contabilizadas, o todo cheque aún pendiente"));
  add_identity_options(reprint_, o_, config_, verbose_);
  reprint_->add_option("orders", orders_, tr("TIPO:CNS: una orden contabilizada cuyo cheque se imprime de nuevo"));
  reprint_->add_flag("--pending", pending_,
                     tr("Todo cheque registrado aún sin imprimir (y, para Email, todo aviso no hecho)"));
  add_output_options(reprint_, o_, destination_, print_text_);
}

// A subcommand converts to true when it was parsed. An empty result lets the caller go on to the
// next group of commands.
std::optional<int> ChequeCommands::run() {
  if (*void_) return void_cheque(false);
  if (*cancel_) return void_cheque(true);
  if (*reprint_) return reprint();
  return std::nullopt;
}

// Values from the configuration file where no flag gave them.
void ChequeCommands::read_config(const std::string& given, CLI::App* command) {
  const std::string file = config_file_to_read(given, verbose_);
  if (file.empty()) return;
  const Config cfg(file);
  // The lookup must not throw, since cancel has no output flags such as --destination. A flag the
  // command does not know counts as not given.
  const FlagGiven flag_given = [&](const char* flag) {
    const CLI::Option* opt = command->get_option_no_throw(flag);
    return opt && opt->count() > 0;
  };
  std::vector<std::string> orders_files;  // the orders of a reprint are its own
  read_run_config(cfg, o_, flag_given, orders_files, check_report_off_paper);
  // The flag wins over the file. The file's value is copied back into the text because the reissue
  // check and the test for Email read destination_, not the request.
  if (destination_.empty() && o_.destination) destination_ = *o_.destination;
}

// May run twice in one command with the same result: a reissue calls it early, so that a bad
// --print throws before the cheque is voided, and print calls it again. Without --print, the
// request keeps the answer it already had and print_given is left as it was.
void ChequeCommands::read_output_options() {
  if (!destination_.empty()) o_.destination = destination_;
  if (print_text_.empty()) return;
  if (!parse_print_option(print_text_, o_.print)) throw UsageError{tr("--print debe ser yes o no")};
  o_.print_given = true;
}

int ChequeCommands::print(std::vector<std::string> orders) {
  read_output_options();
  // Overrides a mode taken from the configuration file: with "post" there, a reprint would
  // otherwise post its orders again.
  o_.mode = "print";
  o_.orders = std::move(orders);
  return print_run_(o_);
}

// Serves both subcommands: cancel differs in the process whose access is needed, in the function
// that changes the register and in never reissuing. The checks run from the cheapest to the ones
// that need the database, and the register changes only after the last of them.
int ChequeCommands::void_cheque(bool cancel) {
  CLI::App* command = cancel ? cancel_ : void_;
  read_config(config_, command);
  // An empty reason is refused too, as all_of is true for an empty range. The unsigned char
  // matters: isspace is undefined for negative values, which the bytes of accented letters can be
  // where char is signed.
  if (std::all_of(reason_.begin(), reason_.end(), [](unsigned char ch) { return std::isspace(ch); }))
    throw UsageError{tr("--reason debe decir por qué, no puede quedar en blanco")};
  const bool reissue = reissue_ && !cancel;
  if (reissue) read_output_options();
  const auto c = open_db(o_.db);
  const std::string process = cancel ? "PGW52REVERSA" : "PGW52ANULA";
  const std::string identity = acting_identity(*c, o_.user, verbose_);
  std::string error;
  // A false result has two meanings, told apart by the error text: with text the access could not
  // be read, which is a fault; without it the access was read and not granted, which is a refusal.
  if (!process_granted(*c, o_.user, o_.application, process, error)) {
    if (!error.empty()) return refuse(trf("no se puede leer el acceso: {}", error), kFault);
    return refuse(trf("el usuario {} no tiene acceso al proceso {} de la aplicación {}",
                      o_.user.empty() ? tr("(sin usuario)") : o_.user, process, o_.application));
  }
  // A second, separate condition: the user may hold the process while the identity behind the
  // command may not act as that user.
  if (std::string refused; !may_act(*c, identity, o_.user, refused)) return refuse(refused);
  // Has to come before the void. Once the new number is committed, an unusable destination could
  // no longer stop the reissue, only leave its check unprinted.
  if (reissue)
    if (const std::string problem = reissue_output_problem(o_, destination_); !problem.empty())
      return refuse(trf("no se reemplaza el cheque: {}", problem), kFault);
  VoidRequest request{{bank_, branch_, account_, Int64(number_)}, reason_, o_.user, identity, reissue};
  VoidResult result;
  std::string message;
  // The qualified name is needed: inside this class, plain void_cheque finds the member function
  // and hides the one in the namespace.
  const VoidStatus status =
      cancel ? cancel_cheque(*c, request, result, message) : pgw52::void_cheque(*c, request, result, message);
  if (status == VoidStatus::Refused) return refuse(message);
  if (status == VoidStatus::Fault) return refuse(message, kFault);
  const std::string name = cheque_name(request.cheque);
  std::cerr << "pgw52: "
            << (result.already_void ? trf("cheque {} (ya anulado)", name) : trf("cheque {} anulado", name));
  if (result.reissued_as)
    std::cerr << trf("; la orden {}:{} lleva ahora el cheque {}", result.kind, result.cns, result.reissued_as);
  if (cancel)
    std::cerr << trf("; comprobante de reversión {}; la orden {}:{} puede contabilizarse de nuevo", result.voucher,
                     result.kind, result.cns);
  std::cerr << "\n";
  // With no new number there is nothing to print, so every cancel and every void without a reissue
  // ends here.
  if (!result.reissued_as) return kExitCompleted;
  // The reissue is committed: a check that does not reach its destination is
  // output still owed, never a usage error.
  int printed = kFault;
  o_.reissue = true;  // its check must reach paper, as a posting run's must
  // The print run throws UsageError for a bad option, and main would turn that into the usage
  // status although the register has changed. Here it leaves printed at kFault; other exceptions
  // pass through to main, which also returns the fault status.
  try {
    printed = print({result.kind + ":" + result.cns});
  } catch (const UsageError& e) {
    std::cerr << "pgw52: " << e.message << "\n";
  }
  // Any other status of the print run, a refusal included, becomes kFault below, together with the
  // command that prints the check later.
  if (printed == kExitCompleted) return printed;
  std::cerr << "pgw52: "
            << trf("el cheque {} quedó registrado y pendiente de imprimir; se imprime con: pgw52 reprint --pending "
                   "--db {} [opciones de salida]",
                   result.reissued_as, o_.db.find("://") != std::string::npos ? std::string("URI") : o_.db)
            << "\n";
  return kFault;
}

// Collects the orders, from the register or from the command line, and hands them to one
// print-only run. Nothing is printed until the whole list is known, so one refused order stops
// them all.
int ChequeCommands::reprint() {
  read_config(config_, reprint_);
  // True when both or neither were given: --pending with one order compares true with true, and a
  // bare reprint compares false with false.
  if (pending_ == !orders_.empty())
    throw UsageError{tr("reprint lleva --pending u órdenes TIPO:CNS, no ambos ni ninguno")};
  for (const std::string& order : orders_) {
    std::string kind, cns;
    // Called only for its check of the form; the parts are dropped. A malformed order is thus
    // turned down before the database is opened.
    parse_order(order, kind, cns);
  }
  const auto c = open_db(o_.db);
  std::vector<std::string> orders;
  std::string message;
  // Has to follow read_config, which may supply the destination. It also widens --pending to the
  // notices not yet made.
  const bool email = Destination::parse(destination_).sends_notices();
  // What a killed "Email" run left in the outbox is settled first: a notice
  // it filed is never made again.
  if (email) claim_outbox_of(c.get(), {}, o_.mail.outbox.empty() ? default_outbox_dir(o_.tmpfile) : o_.mail.outbox);
  if (pending_) {
    if (!pending_outputs(*c, email, orders, message))
      return refuse(trf("no se puede leer el registro de cheques: {}", message), kFault);
    // Having nothing to print counts as success, so a scheduled reprint does not fail on a quiet
    // day. Without this return an empty list would go on to the print run.
    if (orders.empty()) {
      std::cerr << "pgw52: " << tr("no hay cheques pendientes de imprimir") << "\n";
      return kExitCompleted;
    }
  } else {
    const ReprintCheck check = orders_to_reprint(*c, orders_, orders, message);
    if (check == ReprintCheck::Refused) return refuse(message);
    if (check == ReprintCheck::Fault)
      return refuse(trf("no se puede leer el registro de cheques: {}", message), kFault);
  }
  return print(orders);
}

// Only ever informs: each obstacle returns silently and no status reaches the caller, so the run
// that follows goes ahead either way.
void warn_pending_checks(const std::string& db) {
  if (db.empty()) return;
  std::string error;
  // A look at the register only: the run opens the database for its writes.
  const auto c = open_connection_to_read(db, error);
  if (!c || !c->table_exists("CHQ")) return;
  const long long n = checks_pending(*c);
  // Zero means no warning, and so would a negative count.
  if (n <= 0) return;
  // A server address may carry a password: it is not repeated.
  const bool server = db.find("://") != std::string::npos;
  std::cerr << "pgw52: "
            << trf("el registro de cheques tiene {} de corridas anteriores sin imprimir; se imprimen con: "
                   "pgw52 reprint --pending --db {} [opciones de salida de pgw52 run]",
                   n == 1 ? tr("1 cheque") : trf("{} cheques", n), server ? std::string("URI") : db)
            << "\n";
}

}  // namespace pgw52::app
