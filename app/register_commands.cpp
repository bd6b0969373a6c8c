/*
 * Runs the commands that read the cheque register and the waiting orders. The constructor ties the
 * flags to fields, and after parsing run() picks the handler whose command was given. A handler
 * checks the dates it takes, lets read_config() fill in a missing database name, has
 * open_register() open the database and demand its tables, then reads the rows and writes them
 * out; read_config() must come before open_register(). Bad input leaves as UsageError, while
 * failed reads and writes become an exit status through fault(). Two free functions serve the
 * outbox: one claims its folder, the other marks notices as sent.
 */
#include "register_commands.hpp"
#include "platform/messages.hpp"

#include <iostream>
#include <memory>

#include "config/config_search.hpp"
#include "config/options.hpp"
#include "platform/file_links.hpp"
#include "positive_pay_file.hpp"
#include "platform/mail/outbox.hpp"
#include "config/positive_pay_config.hpp"
#include "register/cheque_history.hpp"
#include "register/cheque_listing.hpp"
#include "register/error_listing.hpp"
#include "register/outstanding.hpp"
#include "register/pending_listing.hpp"
#include "register/positive_pay_export.hpp"
#include "register/register_query.hpp"
#include "cheques/register_writer.hpp"
#include "run/run_outcome.hpp"
#include "cli_messages.hpp"
#include "services/connection.hpp"
#include "config/usage_text.hpp"
#include "services/cont_cig.hpp"

namespace pgw52::app {

using namespace pgw52::config;
namespace {

constexpr int kDone = 0, kRefused = 1, kFault = 3;

// CLI11 keeps references to these strings, so they must live until the command line is parsed.
// --db is not marked required because the configuration file may supply it; open_register()
// refuses a name still empty after that.
void add_database_options(CLI::App* c, std::string& db, std::string& config, bool& verbose) {
  c->add_option("--db", db, tr("Archivo SQLite o URI postgresql://"));
  c->add_option("--config", config, tr("Archivo de configuración TOML (su db y los formatos [positive_pay])"))
      ->check(CLI::ExistingFile);
  c->add_flag("--verbose", verbose, tr("Dice qué archivo de configuración se lee"));
}

// The flags stay optional here because `cheques` uses them as filters; `positive-pay` and `show`
// need the whole account and mark them required afterwards.
void add_account_options(CLI::App* c, std::string& bank, std::string& branch, std::string& account) {
  c->add_option("--bank", bank, tr("Banco de la cuenta pagadora (CIGD BANCO)"));
  c->add_option("--branch", branch, tr("Sucursal de la cuenta pagadora (CIGD SUCURSAL)"));
  c->add_option("--account", account, tr("La cuenta pagadora (CIGD CTA_BCO)"));
}

// A date of the command line, YYYY-MM-DD; 0 when not given.
Long date_option(const std::string& text, const char* flag) {
  Long day = 0;
  if (text.empty()) return 0;
  // The length is tested first, so a short form such as 2024-1-5, with 8 characters, is refused
  // whatever the parser makes of it. Day 0 is refused because the callers read 0 as no date given.
  if (text.size() != 10 || !parse_iso_date(text, day) || day == 0)
    throw UsageError{trf("{} debe ser una fecha AAAA-MM-DD: {}", flag, text)};
  return day;
}

// An end that is 0 is open and is not compared. Equal ends pass and ask for that one day.
void check_range(Long from, Long to) {
  if (from && to && from > to) throw UsageError{tr("--from es posterior a --to")};
}

// The configuration file of the command, read and checked; `db` from it when no flag gave one.
std::string read_config(const std::string& given, bool verbose, std::string& db) {
  // The path is returned because positive_pay() takes its layout from the same file; when it is
  // empty, `db` is left as it was. Keys are checked before `db` is taken, so an unknown key stops
  // the command before a database is opened.
  const std::string file = config_file_to_read(given, verbose);
  if (file.empty()) return file;
  const Config cfg(file);
  cfg.require_known_keys(kConfigKeys);
  if (db.empty())
    if (auto v = cfg.text("db")) db = *v;
  return file;
}

// A command that only reads opens the database for reading only: it reads
// one that nobody may write.
std::unique_ptr<Connection> open_register(const std::string& db, std::initializer_list<std::string_view> tables,
                                          bool only_reads) {
  if (db.empty()) throw UsageError{tr("falta --db")};
  std::string error;
  auto c = only_reads ? open_connection_to_read(db, error) : open_connection(db, false, error);
  if (!c) throw UsageError{error};
  for (std::string_view t : tables)
    if (!c->table_exists(t))
      throw UsageError{
          trf("la base de datos {0} no tiene registro de cheques (falta {1}); créelo con: pgw52 init --db {0}", db, t)};
  return c;
}

// A cheque number of the command line: decimal digits only (leading zeros
// name the same number), from 1 to the largest number the register holds.
int fault(const std::string& line, int status = kFault) {
  std::cerr << "pgw52: " << line << "\n";
  return status;
}

}  // namespace

// CLI11 writes the parsed values straight into the fields bound here, so this object must stay at
// its address until parsing is over and run() has read them.
RegisterCommands::RegisterCommands(CLI::App& app, bool& verbose) : verbose_(verbose) {
  cheques_ =
      app.add_subcommand("cheques", tr("Lista el registro de cheques: todo cheque emitido, su estado y sus salidas"));
  add_database_options(cheques_, list_.db, list_.config, verbose_);
  add_account_options(cheques_, list_.bank, list_.branch, list_.account);
  cheques_->add_option("--from", list_.from, tr("Solo cheques con fecha desde este día (AAAA-MM-DD)"));
  cheques_->add_option("--to", list_.to, tr("Solo cheques con fecha hasta este día (AAAA-MM-DD)"));
  cheques_->add_option("--state", state_, tr("Solo cheques en este estado: emitido, cobrado o anulado"))
      ->check(CLI::IsMember({"emitido", "cobrado", "anulado"}));
  cheques_->add_option("--format", format_, tr("table (para personas, por omisión), json o csv"))
      ->check(CLI::IsMember({"table", "json", "csv"}));

  positive_pay_ = app.add_subcommand("positive-pay", tr("Escribe el archivo de pago positivo de una cuenta pagadora"));
  add_database_options(positive_pay_, export_.db, export_.config, verbose_);
  add_account_options(positive_pay_, export_.bank, export_.branch, export_.account);
  // get_option() throws for a name that was not added, so these must match the names in
  // add_account_options().
  for (const char* flag : {"--bank", "--branch", "--account"}) positive_pay_->get_option(flag)->required();
  auto* from =
      positive_pay_->add_option("--from", export_.from, tr("Cheques emitidos o anulados desde este día (AAAA-MM-DD)"));
  auto* to =
      positive_pay_->add_option("--to", export_.to, tr("Cheques emitidos o anulados hasta este día (AAAA-MM-DD)"));
  // As --new excludes both dates, such an export reaches positive_pay() with from and to at 0:
  // earlier exports bound it, not days.
  positive_pay_
      ->add_flag("--new", only_new_, tr("Solo lo que ninguna exportación --new anterior tuvo; queda recordado"))
      ->excludes(from)
      ->excludes(to);
  positive_pay_->add_option("--output", output_, tr("El archivo a escribir (por omisión: la salida estándar)"));

  pending_ =
      app.add_subcommand("pending", tr("Lista las órdenes de pago aún sin contabilizar, o las escribe como selección"));
  add_database_options(pending_, waiting_.db, waiting_.config, verbose_);
  pending_->add_option("--company", company_, tr("Solo las órdenes de esta compañía (por omisión: todas)"));
  pending_->add_option("--bank", waiting_.bank, tr("Solo órdenes pagadas desde este banco"));
  pending_->add_option("--until", until_, tr("Solo órdenes con fecha hasta este día (AAAA-MM-DD)"));
  pending_
      ->add_option("--format", pending_format_,
                   tr("table (para personas, por omisión), json u orders (líneas TIPO:CNS para run --orders)"))
      ->check(CLI::IsMember({"table", "json", "orders"}));

  errors_ = app.add_subcommand("errors", tr("Lista las líneas de una corrida en el registro de errores RRU"));
  add_database_options(errors_, logged_.db, logged_.config, verbose_);
  auto* run_id = errors_->add_option("--run", run_id_, tr("La corrida (su identificador, como lo dice su cierre)"));
  errors_->add_flag("--last", last_run_, tr("La última corrida que escribió en el registro (por omisión)"))
      ->excludes(run_id);
  errors_->add_option("--format", errors_format_, tr("table (para personas, por omisión) o json"))
      ->check(CLI::IsMember({"table", "json"}));
}

// show_ stays null until this is called, which is why run() tests the pointer before it asks
// whether the command was given.
void RegisterCommands::add_cheque_show(CLI::App& cheque) {
  show_ = cheque.add_subcommand(
      "show",
      tr("Muestra un cheque registrado: su estado, cada impresión, su anulación, sus reemplazos y su reversión"));
  add_database_options(show_, shown_.db, shown_.config, verbose_);
  add_account_options(show_, shown_.bank, shown_.branch, shown_.account);
  for (const char* flag : {"--bank", "--branch", "--account"}) show_->get_option(flag)->required();
  // The flag is required and its range starts at 1, so the initial 0 of number_ never reaches
  // show().
  show_->add_option("--number", number_, tr("El número del cheque"))
      ->required()
      ->transform(decimal_number({1, kLargestChequeNumber}));
  show_->add_option("--format", show_format_, tr("table (para personas, por omisión) o json"))
      ->check(CLI::IsMember({"table", "json"}));
}

// An App converts to true once the parser has met its command, so this must run after parsing.
std::optional<int> RegisterCommands::run() {
  if (*cheques_) return cheques();
  if (show_ && *show_) return show();
  if (*errors_) return errors();
  if (*positive_pay_) return positive_pay();
  if (*pending_) return pending();
  return std::nullopt;
}

int RegisterCommands::cheques() {
  RegisterQuery q;
  // count() tells a flag that was given from one left out; testing the text instead would take an
  // empty value given on purpose for no filter.
  if (cheques_->get_option("--bank")->count()) q.bank = list_.bank;
  if (cheques_->get_option("--branch")->count()) q.branch = list_.branch;
  if (cheques_->get_option("--account")->count()) q.account = list_.account;
  q.from = date_option(list_.from, "--from");
  q.to = date_option(list_.to, "--to");
  check_range(q.from, q.to);
  if (!state_.empty()) q.state = state_;
  read_config(list_.config, verbose_, list_.db);
  const auto c = open_register(list_.db, {"CHQ"}, true);
  std::vector<CHQ_Row> rows;
  std::string error;
  if (!read_register(*c, q, rows, error)) return fault(trf("no se puede leer el registro de cheques: {}", error));
  PaidItems paid;
  // CHQPAG is optional here: without it the listing is written with `paid` empty, whereas show()
  // insists on the table. If it exists but cannot be read, nothing is listed.
  if (c->table_exists("CHQPAG") && !read_paid(*c, paid, error))
    return fault(trf("no se puede leer el registro de cheques: {}", error));
  const ListingFormat format = format_ == "json"  ? ListingFormat::Json
                               : format_ == "csv" ? ListingFormat::Csv
                                                  : ListingFormat::Table;
  write_cheque_listing(rows, format, std::cout, paid);
  // Flushed before the stream is tested, because a full disk may show only when the buffer is
  // written out; testing first could report success for a lost listing.
  std::cout.flush();
  return std::cout ? kDone : fault(tr("no se pudo escribir el listado"));
}

int RegisterCommands::positive_pay() {
  PositivePayRequest request{{export_.bank, export_.branch, export_.account}, 0, 0, only_new_};
  request.from = date_option(export_.from, "--from");
  request.to = date_option(export_.to, "--to");
  check_range(request.from, request.to);
  const std::string file = read_config(export_.config, verbose_, export_.db);
  const PositivePayLayout layout = positive_pay_layout(file, export_.bank);
  // The connection is writable only with --new, which must remember in the database what it held.
  // CHQEXP is demanded in both cases.
  const auto c = open_register(export_.db, {"CHQ", "CHQEXP"}, !only_new_);

  std::size_t count = 0;
  std::string error;
  const PayFileStatus status = output_.empty() ? write_positive_pay_stream(*c, request, layout, std::cout, count, error)
                                               : write_positive_pay_file(*c, request, layout, output_, count, error);
  // A layout that cannot hold a value is for the user to set right, so it leaves as UsageError. An
  // unknown account gives 1; a busy account, an existing file or a failure gives 3. Only Written
  // goes on to the closing line.
  switch (status) {
    case PayFileStatus::Written: break;
    case PayFileStatus::BadLayout: throw UsageError{error};
    case PayFileStatus::NoAccount: return fault(error, kRefused);
    case PayFileStatus::Busy:
    case PayFileStatus::Exists:
    case PayFileStatus::Fault: return fault(error);
  }
  const std::string account = export_.bank + "-" + export_.branch + "-" + export_.account;
  // The count goes to standard error because standard output may be carrying the export itself,
  // and an extra line there would become part of it.
  std::cerr << (output_.empty()
                    ? trf("pgw52: pago positivo de la cuenta {}: {} cheques", account, count)
                    : trf("pgw52: pago positivo de la cuenta {}: {} cheques en {}", account, count, output_))
            << "\n";
  return kDone;
}

int RegisterCommands::pending() {
  // Parsed to validate it and to see whether it was given: pending_orders() gets the text until_,
  // not the day number.
  const Long until = date_option(until_, "--until");
  read_config(waiting_.config, verbose_, waiting_.db);
  const auto c = open_register(waiting_.db, {"CIG", "CIGT"}, true);
  std::vector<PendingOrder> orders;
  std::string error;
  // A run cannot settle an order whose cheque is void: no selection holds one.
  const bool voids = pending_format_ != "orders" && c->table_exists("CHQ");
  // `voids` is false also when the database has no CHQ table, so orders can be listed without a
  // cheque register.
  if (!pending_orders(*c, company_, {waiting_.bank, until ? until_ : "", voids}, orders, error))
    return fault(trf("no se pueden leer las órdenes por pagar: {}", error));
  const PendingFormat format = pending_format_ == "json"     ? PendingFormat::Json
                               : pending_format_ == "orders" ? PendingFormat::Orders
                                                             : PendingFormat::Table;
  write_pending_listing(orders, format, std::cout);
  std::cout.flush();
  return std::cout ? kDone : fault(tr("no se pudo escribir el listado"));
}

int RegisterCommands::show() {
  const Int64 number = number_;
  read_config(shown_.config, verbose_, shown_.db);
  const auto c = open_register(shown_.db, {"CHQ", "CHQIMP", "CHQPAG"}, true);
  ChequeHistory history;
  std::string error;
  // Missing is an answer and not a failure: the register was read and has no such cheque, so the
  // status is 1, while a failed read gives 3.
  switch (read_cheque_history(*c, shown_.bank, shown_.branch, shown_.account, number, history, error)) {
    case HistoryRead::Found: break;
    case HistoryRead::Missing:
      return fault(trf("el cheque {} de la cuenta {}-{}-{} no está en el registro", number, shown_.bank, shown_.branch,
                       shown_.account),
                   kRefused);
    case HistoryRead::Fault: return fault(trf("no se puede leer el registro de cheques: {}", error));
  }
  write_cheque_history(history, show_format_ == "json" ? ListingFormat::Json : ListingFormat::Table, std::cout);
  std::cout.flush();
  return std::cout ? kDone : fault(tr("no se pudo escribir el listado"));
}

int RegisterCommands::errors() {
  read_config(logged_.config, verbose_, logged_.db);
  const auto c = open_register(logged_.db, {"RRU"}, true);
  std::string run = run_id_, error;
  std::vector<RRU_Record> lines;
  if (run.empty() && !last_logged_run(*c, run, error))
    return fault(trf("no se puede leer el registro de errores RRU: {}", error));
  // If `run` is still empty after last_logged_run() succeeded, no lines are read and the listing
  // is written with an empty run and no lines.
  if (!run.empty() && !run_error_lines(*c, run, lines, error))
    return fault(trf("no se puede leer el registro de errores RRU: {}", error));
  write_error_listing(run, lines, errors_format_ == "json" ? ListingFormat::Json : ListingFormat::Table, std::cout);
  std::cout.flush();
  return std::cout ? kDone : fault(tr("no se pudo escribir el listado"));
}

std::unique_ptr<FolderClaim> claim_outbox_of(Connection* c, const std::string& db, const std::string& outbox) {
  std::error_code ec;
  if (outbox.empty() || !std::filesystem::is_directory(outbox, ec)) return nullptr;
  std::unique_ptr<Connection> own;
  std::string error;
  // A connection opened here closes on return, though the claim lives on in the caller. If opening
  // fails, `c` stays null and claim_outbox() is still called.
  if (!c && !db.empty()) {
    own = open_connection(db, false, error);
    c = own.get();
  }
  if (c && !c->table_exists("CHQ")) c = nullptr;
  auto claim = claim_outbox(c, outbox, error);
  if (!error.empty())
    std::cerr << "pgw52: " << trf("no se pudieron asentar los avisos de una corrida interrumpida: {}", error) << "\n";
  return claim;
}

std::function<void(const std::filesystem::path& eml)> notices_sent_in_register(const std::string& db) {
  // std::function needs a copyable target and a unique_ptr cannot be copied, so the state sits
  // behind a shared_ptr. Copies of the returned function share one connection and one `told`.
  struct State {
    std::string db;
    std::unique_ptr<Connection> connection;
    bool told = false;
  };
  auto state = std::make_shared<State>();
  state->db = db;
  return [state](const std::filesystem::path& eml) {
    std::string error;
    // The database is opened at the first delivery and kept for the next ones. Clearing `db` after
    // a failed open keeps later calls from trying again for each notice.
    if (!state->connection && !state->db.empty()) {
      state->connection = open_connection(state->db, false, error);
      if (!state->connection) state->db.clear();
    }
    // `told` silences only the message: later notices are still marked when they can be. With an
    // empty `db`, the first call finds `error` empty and says that --db is missing, and the second
    // says nothing.
    if (state->connection && mark_notice_sent(*state->connection, eml, error)) return;
    if (state->told) return;
    state->told = true;
    std::cerr << "pgw52: "
              << (error.empty() ? tr("el registro de cheques no sabe de estos envíos (falta --db)")
                                : trf("el registro de cheques no sabe de estos envíos: {}", error))
              << "\n";
  };
}

}  // namespace pgw52::app
