#include "cheque_commands.hpp"

#include <iostream>

#include "config_search.hpp"
#include "platform/preview.hpp"
#include "register/cheque_void.hpp"
#include "register/reprint_selection.hpp"
#include "run/run_outcome.hpp"
#include "services/connection.hpp"

namespace pgw52::app {
namespace {

constexpr int kRefused = kExitNotCompleted, kFault = kExitFault;

void add_output_options(CLI::App* c, RunOptions& o, std::string& destination, std::string& print_text) {
  c->add_option("--tmpfile", o.tmpfile, "Base path of every output file (KVT:TMPFILE); default ./cheques");
  c->add_option("--destination", destination, "Device choice answered in advance: Impresora, Disco, Archivo, MetaFile, Email, or any word");
  c->add_option("--copies", o.copies, "Number of copies (KVT:NCOPIAS), default 1")->check(CLI::Range(1, 32767));
  c->add_option("--printer", o.printer, "Current printer (default: the system's default printer)");
  c->add_option("--genprint", o.genprint, "Printer of the Disco destination (KVT:GENPRINT)");
  c->add_option("--print", print_text, "The preview's answer when nobody can be asked: yes or no (default no)")
      ->check(CLI::IsMember({"yes", "no"}, CLI::ignore_case));
  c->add_option("--outbox", o.mail.outbox, "Folder of the payment notices (mail.outbox); default: outbox beside --tmpfile");
  c->add_option("--smtp", o.mail.smtp_url, "SMTP server URL (mail.smtp_url), e.g. smtp://127.0.0.1:2525");
  c->add_option("--summary", o.summary, "Write the run's summary as JSON into FILE (- = standard output)");
}

void add_identity_options(CLI::App* c, RunOptions& o, std::string& config, bool& verbose) {
  c->add_option("--db", o.db, "SQLite file or postgresql:// URI");
  c->add_option("--config", config, "TOML configuration file (same names as the flags of run)")
      ->check(CLI::ExistingFile);
  c->add_option("--user", o.user, "User (KVT:USUARIO)");
  c->add_option("--application", o.application, "Application code (KVT:APLICACION)");
  c->add_option("--company", o.company, "Company of the user (GLO:CIAUSR)");
  c->add_flag("--verbose", verbose, "Say which configuration file is read");
}

CLI::App* add_void_command(CLI::App* parent, const char* name, const char* about, RunOptions& o, std::string& config,
                           bool& verbose, std::string& bank, std::string& branch, std::string& account,
                           long long& number, std::string& reason) {
  auto* c = parent->add_subcommand(name, about);
  add_identity_options(c, o, config, verbose);
  c->add_option("--bank", bank, "Bank of the paying account (CIGD BANCO)")->required();
  c->add_option("--branch", branch, "Branch of the paying account (CIGD SUCURSAL)")->required();
  c->add_option("--account", account, "The paying account (CIGD CTA_BCO)")->required();
  c->add_option("--number", number, "The cheque number")->required()->check(CLI::PositiveNumber);
  c->add_option("--reason", reason, "Why the cheque is void (kept in the register)")->required();
  return c;
}

std::unique_ptr<Connection> open_db(const std::string& db) {
  if (db.empty()) throw UsageError{"--db is required"};
  std::string error;
  auto c = open_connection(db, false, error);
  if (!c) throw UsageError{error};
  if (!c->table_exists("CHQ"))
    throw UsageError{"the database " + db + " has no cheque register (missing CHQ); create it with: pgw52 init --db " + db};
  return c;
}

int refuse(const std::string& line, int status = kRefused) {
  std::cerr << "pgw52: " << line << "\n";
  return status;
}

}  // namespace

ChequeCommands::ChequeCommands(CLI::App& app, bool& verbose, std::function<int(RunOptions&)> print_run)
    : verbose_(verbose), print_run_(std::move(print_run)) {
  auto* cheque = app.add_subcommand("cheque", "Void a registered cheque (and reissue it) or cancel its payment");
  cheque->require_subcommand(1);
  void_ = add_void_command(cheque, "void", "Void a cheque; with --reissue give its payment the next number and print it",
                           o_, config_, verbose_, bank_, branch_, account_, number_, reason_);
  void_->add_flag("--reissue", reissue_, "Give the same payment the account's next cheque number and print its check");
  add_output_options(void_, o_, destination_, print_text_);
  cancel_ = add_void_command(cheque, "cancel", "Void a cheque, post a reversing voucher and free its order",
                             o_, config_, verbose_, bank_, branch_, account_, number_, reason_);

  reprint_ = app.add_subcommand("reprint", "Print again the checks of posted orders, or every check still pending");
  add_identity_options(reprint_, o_, config_, verbose_);
  reprint_->add_option("orders", orders_, "KIND:CNS: a posted order whose check is printed again");
  reprint_->add_flag("--pending", pending_, "Every registered check not yet printed (and, for Email, every notice not made)");
  add_output_options(reprint_, o_, destination_, print_text_);
}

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
  cfg.require_known_keys(kConfigKeys);
  auto text = [&](const char* flag, const char* key, std::string& target) {
    const CLI::Option* opt = command->get_option_no_throw(flag);
    if (!opt || opt->count() == 0)
      if (auto v = cfg.text(key)) target = *v;
  };
  text("--db", "db", o_.db);
  text("--user", "user", o_.user);
  text("--application", "application", o_.application);
  text("--company", "company", o_.company);
  text("--tmpfile", "tmpfile", o_.tmpfile);
  text("--printer", "printer", o_.printer);
  text("--genprint", "genprint", o_.genprint);
  text("--destination", "destination", destination_);
  text("--outbox", "mail.outbox", o_.mail.outbox);
  text("--smtp", "mail.smtp_url", o_.mail.smtp_url);
  if (auto v = cfg.word("mail.transport", {"outbox", "smtp"})) o_.mail.transport = *v;
  if (auto v = cfg.text("mail.smtp_user")) o_.mail.smtp_user = *v;
  if (auto v = cfg.text("mail.smtp_password_file")) o_.mail.smtp_password_file = *v;
  if (!print_text_.empty() || !cfg.text("print")) return;
  if (!parse_print_option(*cfg.text("print"), o_.print)) cfg.reject("print", "must be yes or no");
}

int ChequeCommands::print(std::vector<std::string> orders) {
  if (!destination_.empty()) o_.destination = destination_;
  if (!print_text_.empty() && !parse_print_option(print_text_, o_.print)) throw UsageError{"--print must be yes or no"};
  o_.mode = "print";
  o_.orders = std::move(orders);
  return print_run_(o_);
}

int ChequeCommands::void_cheque(bool cancel) {
  CLI::App* command = cancel ? cancel_ : void_;
  read_config(config_, command);
  const auto c = open_db(o_.db);
  const std::string process = cancel ? "PGW52REVERSA" : "PGW52ANULA";
  std::string error;
  if (!process_granted(*c, o_.user, o_.application, process, error)) {
    if (!error.empty()) return refuse("no se puede leer el acceso: " + error, kFault);
    return refuse("El usuario " + (o_.user.empty() ? std::string("(sin usuario)") : o_.user) +
                  " no tiene acceso al proceso " + process + " de la aplicacion " + o_.application);
  }
  VoidRequest request{{bank_, branch_, account_, Int64(number_)}, reason_, o_.user, reissue_ && !cancel};
  VoidResult result;
  std::string message;
  const VoidStatus status =
      cancel ? cancel_cheque(*c, request, result, message) : pgw52::void_cheque(*c, request, result, message);
  if (status == VoidStatus::Refused) return refuse(message);
  if (status == VoidStatus::Fault) return refuse(message, kFault);
  std::cerr << "Cheque " << cheque_name(request.cheque) << " anulado";
  if (result.reissued_as) std::cerr << "; la orden " << result.kind << ":" << result.cns << " lleva ahora el cheque " << result.reissued_as;
  if (cancel) std::cerr << "; comprobante de reversion " << result.voucher << "; la orden " << result.kind << ":" << result.cns << " puede contabilizarse de nuevo";
  std::cerr << "\n";
  if (!result.reissued_as) return kExitCompleted;
  return print({result.kind + ":" + result.cns});
}

int ChequeCommands::reprint() {
  read_config(config_, reprint_);
  if (pending_ == !orders_.empty()) throw UsageError{"reprint takes either --pending or KIND:CNS orders"};
  for (const std::string& order : orders_) {
    std::string kind, cns;
    parse_order(order, kind, cns);
  }
  const auto c = open_db(o_.db);
  std::vector<std::string> orders;
  std::string message;
  const bool email = same_text(clip(destination_), "Email");
  if (pending_) {
    if (!pending_outputs(*c, email, orders, message)) return refuse("no se puede leer el registro de cheques: " + message, kFault);
    if (orders.empty()) {
      std::cerr << "No hay cheques pendientes de imprimir\n";
      return kExitCompleted;
    }
  } else {
    const ReprintCheck check = orders_to_reprint(*c, orders_, orders, message);
    if (check == ReprintCheck::Refused) return refuse(message);
    if (check == ReprintCheck::Fault) return refuse("no se puede leer el registro de cheques: " + message, kFault);
  }
  return print(orders);
}

void warn_pending_checks(const std::string& db) {
  if (db.empty()) return;
  std::string error;
  const auto c = open_connection(db, false, error);
  if (!c || !c->table_exists("CHQ")) return;
  const long long n = checks_pending(*c);
  if (n <= 0) return;
  // A server address may carry a password: it is not repeated.
  const bool server = db.find("://") != std::string::npos;
  std::cerr << "pgw52: el registro de cheques tiene " << n << (n == 1 ? " cheque" : " cheques")
            << " de corridas anteriores sin imprimir; se imprimen con: pgw52 reprint --pending --db "
            << (server ? std::string("URI") : db) << " [opciones de salida de pgw52 run]\n";
}

}  // namespace pgw52::app
