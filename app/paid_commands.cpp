/*
 * Declares the bank reconciliation commands on the CLI11 parser and runs the one that was given.
 * Parsing fills the members that the options are bound to, and run() picks the command. The
 * command then completes those members from the configuration file, opens the cheque register and
 * calls the register functions. Results go to standard output and messages to standard error, and
 * the outcome becomes the exit status.
 */
#include "paid_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>

#include "config/config_search.hpp"
#include "config/options.hpp"
#include "config/paid_items_config.hpp"
#include "platform/messages.hpp"
#include "register/cheque_listing.hpp"
#include "register/cheque_void.hpp"
#include "register/exceptions.hpp"
#include "register/outstanding.hpp"
#include "register/paid_import.hpp"
#include "register/register_text.hpp"
#include "run/run_outcome.hpp"
#include "services/connection.hpp"
#include "users_command.hpp"

namespace pgw52::app {

using namespace pgw52::config;
namespace {

// The process name that access_refused looks up for the user, and names in its refusal.
constexpr const char* kProcess = "PGW52CONCILIA";

void add_database_options(CLI::App* c, std::string& db, std::string& config, bool& verbose) {
  c->add_option("--db", db, tr("Archivo SQLite o URI postgresql://"));
  c->add_option("--config", config, tr("Archivo de configuración TOML (su db, [register] y los formatos [paid_items])"))
      ->check(CLI::ExistingFile);
  c->add_flag("--verbose", verbose, tr("Dice qué archivo de configuración se lee"));
}

void add_identity_options(CLI::App* c, std::string& user, std::string& application, std::string& company) {
  c->add_option("--user", user, tr("El usuario que hace la corrida"));
  c->add_option("--application", application, tr("El código de la aplicación cuyo acceso se revisa"));
  c->add_option("--company", company, tr("La compañía del usuario"));
}

void add_account_options(CLI::App* c, std::string& bank, std::string& branch, std::string& account) {
  c->add_option("--bank", bank, tr("Banco de la cuenta pagadora (CIGD BANCO)"));
  c->add_option("--branch", branch, tr("Sucursal de la cuenta pagadora (CIGD SUCURSAL)"));
  c->add_option("--account", account, tr("La cuenta pagadora (CIGD CTA_BCO)"));
}

void add_format_option(CLI::App* c, std::string& format) {
  c->add_option("--format", format, tr("table (para personas, por omisión), json o csv"))
      ->check(CLI::IsMember({"table", "json", "csv"}));
}

// Any text other than json or csv means the table; the check in add_format_option has already
// limited the choices.
ListingFormat listing_format(const std::string& format) {
  return format == "json" ? ListingFormat::Json : format == "csv" ? ListingFormat::Csv : ListingFormat::Table;
}

// A command that only reads opens the database for reading only: it reads
// one that nobody may write.
std::unique_ptr<Connection> open_register(const std::string& db, bool only_reads) {
  if (db.empty()) throw UsageError{tr("falta --db")};
  std::string error;
  auto c = only_reads ? open_connection_to_read(db, error) : open_connection(db, false, error);
  if (!c) throw UsageError{error};
  // Checked at opening, so a database without the register gets advice on creating it rather than
  // a failed query later.
  for (std::string_view t : {"CHQ", "CHQPAG", "CHQEXC"})
    if (!c->table_exists(t))
      throw UsageError{
          // The numbered placeholder {0} puts the database name in twice, the second time inside
          // the suggested command.
          trf("la base de datos {0} no tiene registro de cheques (falta {1}); créelo con: pgw52 init --db {0}", db, t)};
  return c;
}

// Handing the status back lets a caller print and leave in one statement: return say(...).
int say(const std::string& line, int status) {
  std::cerr << "pgw52: " << line << "\n";
  return status;
}

// The exit status when PRM does not grant the reconciliation to the user, or
// the identity that acts may not act as that user, told on standard error.
// `identity` is who acts; `user` is filled in when the identity may act as one user only.
std::optional<int> access_refused(Connection& c, std::string& user, const std::string& application, bool verbose,
                                  std::string& identity) {
  // This comes first because it may fill in user, and both checks below use that value.
  identity = acting_identity(c, user, verbose);
  std::string error;
  if (!process_granted(c, user, application, kProcess, error)) {
    // A false result has two meanings: with an error text the access could not be read, which is a
    // fault; without one the access is simply not granted.
    if (!error.empty()) return say(trf("no se puede leer el acceso: {}", error), kExitFault);
    return say(trf("el usuario {} no tiene acceso al proceso {} de la aplicación {}",
                   user.empty() ? tr("(sin usuario)") : user, kProcess, application),
               kExitNotCompleted);
  }
  if (std::string refused; !may_act(c, identity, user, refused)) return say(refused, kExitNotCompleted);
  return std::nullopt;
}

bool written() {
  // Output may sit in the buffer, so a full disk can show only at the flush; testing the stream
  // before it could miss the failure.
  std::cout.flush();
  return bool(std::cout);
}

// The option of an account part, when it was given.
std::optional<std::string> given(CLI::App* c, const char* flag, const std::string& value) {
  // Goes by the count, not by the value, so an option left out stays distinct from one given as an
  // empty text.
  return c->get_option(flag)->count() ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

// The options keep references to the members, so this object must stay in place until the command
// line is parsed and the command has run. Several commands bind the same member, such as db_,
// which has one value for the whole run.
PaidCommands::PaidCommands(CLI::App& app, bool& verbose) : verbose_(verbose) {
  import_ = app.add_subcommand("paid-import",
                               tr("Lee los cheques pagados que informa el banco de una cuenta pagadora y los concilia "
                                  "con el registro de cheques"));
  add_database_options(import_, db_, config_, verbose_);
  add_identity_options(import_, user_, application_, company_);
  add_account_options(import_, bank_, branch_, account_);
  // add_account_options leaves the three optional, as the listings use them as filters. An import
  // belongs to one paying account, so here they become mandatory.
  for (const char* flag : {"--bank", "--branch", "--account"}) import_->get_option(flag)->required();
  // Declared separately from add_format_option because the import has no csv form.
  import_->add_option("--format", format_, tr("table (para personas, por omisión) o json"))
      ->check(CLI::IsMember({"table", "json"}));
  import_->add_option("files", files_, tr("Archivo de cheques pagados del banco"))->required();

  outstanding_ = app.add_subcommand(
      "outstanding", tr("Lista los cheques emitidos que el banco aún no ha pagado, con su antigüedad en días"));
  add_database_options(outstanding_, db_, config_, verbose_);
  add_account_options(outstanding_, bank_, branch_, account_);
  outstanding_->add_option("--as-of", as_of_, tr("El día del corte, AAAA-MM-DD (por omisión hoy)"));
  // With zero or one value allowed, a bare --stale counts as given while stale_ stays empty;
  // outstanding() relies on that difference.
  outstanding_
      ->add_option("--stale", stale_,
                   tr("Solo los cheques de más de DÍAS días (sin número: stale_days de [register], por omisión 180)"))
      ->expected(0, 1);
  add_format_option(outstanding_, format_);

  exceptions_ = app.add_subcommand(
      "exceptions", tr("Lista los cheques pagados que no concuerdan con el registro de cheques, o resuelve uno"));
  add_database_options(exceptions_, db_, config_, verbose_);
  add_account_options(exceptions_, bank_, branch_, account_);
  exceptions_->add_flag("--open", open_, tr("Solo las excepciones abiertas"));
  add_format_option(exceptions_, format_);
  // Zero subcommands is allowed, so that exceptions alone lists.
  exceptions_->require_subcommand(0, 1);
  resolve_ = exceptions_->add_subcommand("resolve", tr("Da por resuelta una excepción, con una nota"));
  add_database_options(resolve_, db_, config_, verbose_);
  add_identity_options(resolve_, user_, application_, company_);
  resolve_->add_option("--id", id_, tr("El id de la excepción"))->required()->check(CLI::PositiveNumber);
  resolve_->add_option("--note", note_, tr("Cómo se resolvió (queda con la excepción)"))->required();
}

std::optional<int> PaidCommands::run() {
  if (*import_) return import();
  if (*outstanding_) return outstanding();
  // Must be tested before exceptions_: in "exceptions resolve" both are marked as parsed, and the
  // other order would list instead of resolving.
  if (*resolve_) return resolve();
  if (*exceptions_) return exceptions();
  return std::nullopt;
}

// Values from the configuration file where no flag gave them.
void PaidCommands::read_config(CLI::App* command, bool identity) {
  // Kept in a member because import() also takes the layout of the bank's file from it. Without a
  // configuration file the members keep their flag values and defaults.
  file_ = config_file_to_read(config_, verbose_);
  if (file_.empty()) return;
  const Config cfg(file_);
  cfg.require_known_keys(kConfigKeys);
  auto text = [&](const char* flag, const char* key, std::string& target) {
    // Returns null, rather than throwing, when the command has no such option; the configured
    // value is then used. An option given on this command keeps its value, and a key absent from
    // the file leaves the target alone.
    const CLI::Option* opt = command->get_option_no_throw(flag);
    if (!opt || opt->count() == 0)
      if (auto v = cfg.text(key)) target = *v;
  };
  text("--db", "db", db_);
  if (identity) {
    text("--user", "user", user_);
    text("--application", "application", application_);
    text("--company", "company", company_);
  }
  // Read whichever command runs, so a value out of range is reported even by one that does not use
  // it. The range also makes the narrowing to long below lossless.
  if (auto v = cfg.number("register.stale_days")) {
    if (*v < 0 || *v > 36500) cfg.reject("register.stale_days", tr("debe ir de 0 a 36500 días"));
    stale_days_ = long(*v);
  }
}

int PaidCommands::import() {
  read_config(import_, true);
  // Needs read_config first, which sets file_.
  const PaidItemsLayout layout = paid_items_layout(file_, bank_);
  // Every file reads before anything is imported.
  std::vector<std::vector<PaidItem>> read(files_.size());
  // One vector per file, at the same index as files_. An unreadable third file stops the run
  // before the database is even opened, so the first two are not imported either.
  for (std::size_t i = 0; i < files_.size(); ++i) {
    std::string error;
    if (!read_paid_items_file(layout, files_[i], read[i], error)) throw UsageError{error};
  }
  const auto c = open_register(db_, false);
  std::string error;
  std::string identity;
  if (const auto refused = access_refused(*c, user_, application_, verbose_, identity)) return *refused;
  std::vector<PaidResult> every;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < files_.size(); ++i) {
    std::vector<PaidResult> results;
    const PaidImportRequest request{bank_, branch_, account_, user_, identity, files_[i]};
    // A failure ends the run at this file and the later ones are not tried. In json nothing is
    // printed then, since the array is written only after the loop.
    if (!import_paid_items(*c, request, read[i], results, error))
      return say(trf("no se importaron los cheques pagados de {}: {}", files_[i], error), kExitFault);
    for (const PaidResult& r : results) {
      if (format_ == "json") {
        nlohmann::ordered_json o;
        // The number goes out as text, so a reader that keeps numbers as floating point cannot
        // round its digits.
        o["number"] = std::to_string(r.item.number);
        o["paid_date"] = iso_date(r.item.paid_date);
        // Cents become units: 12345 is written as 123.45.
        o["amount"] = double(r.item.cents) / 100.0;
        o["outcome"] = std::string(paid_outcome_name(r.outcome));
        o["exception"] = r.exception;
        all.push_back(std::move(o));
      } else if (r.outcome == PaidOutcome::Exception) {
        std::cout << paid_exception_line(request, r) << "\n";
      }
      // Collected over all files, because the summary and the exit status cover the whole run.
      every.push_back(r);
    }
  }
  // Written once, so several files still give a single JSON array, and no items at all give [].
  if (format_ == "json") std::cout << all.dump(2) << "\n";
  if (!written()) return say(tr("no se pudo escribir el resultado de la importación"), kExitFault);
  // Goes to standard error so that standard output holds nothing but the JSON.
  std::cerr << "pgw52: " << paid_import_summary(every) << "\n";
  const bool exceptions =
      std::any_of(every.begin(), every.end(), [](const PaidResult& r) { return r.outcome == PaidOutcome::Exception; });
  // Exceptions do not undo the import: the status only tells a calling script that some items need
  // attention.
  return exceptions ? kExitNotCompleted : kExitCompleted;
}

int PaidCommands::outstanding() {
  OutstandingQuery q;
  q.bank = given(outstanding_, "--bank", bank_);
  q.branch = given(outstanding_, "--branch", branch_);
  q.account = given(outstanding_, "--account", account_);
  q.as_of = today();
  // The length test demands the padded form: 2024-5-1 has 8 characters and is refused. An empty
  // --as-of counts as not given and leaves today.
  if (!as_of_.empty() && (as_of_.size() != 10 || !parse_iso_date(as_of_, q.as_of) || q.as_of == 0))
    throw UsageError{trf("--as-of debe ser una fecha AAAA-MM-DD: {}", as_of_)};
  read_config(outstanding_, false);
  // Without --stale the query's stale_days is not touched, even when the configuration sets one.
  if (outstanding_->get_option("--stale")->count()) {
    // A number on the flag wins, then the configured one, then the default. With stale_days = 120
    // a bare --stale gives 120 and --stale 90 gives 90. The marker for not read is -1, so a
    // configured 0 counts.
    long days = stale_days_ >= 0 ? stale_days_ : kDefaultStaleDays;
    if (!stale_.empty()) {
      const auto r = std::from_chars(stale_.data(), stale_.data() + stale_.size(), days);
      // from_chars stops at the first character it cannot use, so "90d" would pass as 90 without
      // the test that the end was reached.
      if (r.ec != std::errc() || r.ptr != stale_.data() + stale_.size() || days < 0)
        throw UsageError{trf("--stale debe ser un número entero de días: {}", stale_)};
    }
    q.stale_days = days;
  }
  const auto c = open_register(db_, true);
  std::vector<OutstandingCheque> rows;
  PaidItems paid;
  std::string error;
  if (!read_outstanding(*c, q, rows, paid, error))
    return say(trf("no se puede leer el registro de cheques: {}", error), kExitFault);
  // Writes even when there are no rows; the listing function receives the empty vector.
  write_outstanding(rows, paid, listing_format(format_), std::cout);
  return written() ? kExitCompleted : say(tr("no se pudo escribir el listado"), kExitFault);
}

int PaidCommands::exceptions() {
  ExceptionQuery q;
  q.bank = given(exceptions_, "--bank", bank_);
  q.branch = given(exceptions_, "--branch", branch_);
  q.account = given(exceptions_, "--account", account_);
  // Set by --open. It and the account parts narrow the query, so the rows read are written without
  // further filtering here.
  q.open_only = open_;
  read_config(exceptions_, false);
  const auto c = open_register(db_, true);
  std::vector<CHQEXC_Row> rows;
  std::string error;
  if (!read_exceptions(*c, q, rows, error)) return say(trf("no se pueden leer las excepciones: {}", error), kExitFault);
  write_exceptions(rows, listing_format(format_), std::cout);
  return written() ? kExitCompleted : say(tr("no se pudo escribir el listado"), kExitFault);
}

int PaidCommands::resolve() {
  read_config(resolve_, true);
  // find_first_not_of catches a note made only of tabs or line ends as well as blanks. The check
  // comes before the database is opened.
  if (clip(note_).empty() || note_.find_first_not_of(" \t\r\n") == std::string::npos)
    throw UsageError{tr("--note no puede estar en blanco")};
  const auto c = open_register(db_, false);
  std::string error;
  std::string identity;
  // The access check comes before the exception is touched; a refusal returns its own status and
  // changes nothing there.
  if (const auto refused = access_refused(*c, user_, application_, verbose_, identity)) return *refused;
  std::string message;
  switch (resolve_exception(*c, Int64(id_), note_, user_, identity, message)) {
    case ResolveStatus::Done: return say(trf("excepción {} resuelta", id_), kExitCompleted);
    case ResolveStatus::Refused: return say(message, kExitNotCompleted);
    // Leaves the switch for the return below, which reports the message as a fault.
    case ResolveStatus::Fault: break;
  }
  return say(message, kExitFault);
}

}  // namespace pgw52::app
