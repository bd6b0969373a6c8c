/*
 * Turns a configuration file and a database name into an open database with the run's globals
 * filled. read_settings merges the two sources and checks the result; the constructor then opens
 * the database, or on PostgreSQL leaves it to connect when a password is due. Both ways end in
 * start, which checks the tables and sets db_, so the methods that use db_ need connected() to be
 * true. admit comes before prepare_run, which puts the user that admit stored into the request.
 */
#include "desk_session.hpp"

#include <cstdlib>
#include <filesystem>

#include "config/run_request.hpp"
#include "data/cp1252.hpp"
#include "document/check_report_layout.hpp"
#include "platform/mail/mail_settings.hpp"
#include "platform/messages.hpp"
#include "platform/preview.hpp"
#include "services/identity.hpp"
#include "services/o_verifi.hpp"
#include "services/postgres_connection.hpp"
#include "services/schema.hpp"

namespace pgw52::desktop {
namespace {

using config::UsageError;

// Ties the 30 bytes that admit accepts to the 31 of the field: changing either alone stops the
// build.
static_assert(DeskSession::kUserLength + 1 == decltype(KVT_Settings::USUARIO)::width);

// The session's request as the run reads it: the clerk's user comes from the
// login, the selection and the kind of run from the window.
config::RunRequest request_of(const config::RunRequest& settings, const std::string& user,
                              const std::vector<PendingOrder>& selection, bool posting) {
  config::RunRequest request = settings;
  request.user = user;
  request.mode = posting ? "post" : "print";
  request.orders.clear();
  for (const PendingOrder& o : selection) request.orders.push_back(o.kind + ":" + o.cns);
  return request;
}

}  // namespace

std::string default_config_path() {
  namespace fs = std::filesystem;
  // An empty variable counts as unset. With neither variable the path is "", which read_settings
  // takes as no file.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return (fs::path(xdg) / "pgw52/pgw52.toml").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".config/pgw52/pgw52.toml").string();
  return {};
}

config::RunRequest read_settings(const std::string& config_path, const std::string& db) {
  config::RunRequest o;
  if (!config_path.empty()) {
    std::vector<std::string> orders_files;  // the desktop selects its orders in its window
    config::read_run_config(
        config::Config(config_path), o, [](const char*) { return false; }, orders_files, check_report_off_paper);
  }
  // Applied after the file is read, so the argument wins over the file's db key; only then can a
  // missing database be told.
  if (!db.empty()) o.db = db;
  if (o.db.empty())
    throw UsageError{tr("falta la base de datos: indique --db o la clave db del archivo de configuración")};
  config::check_run_request(o);
  return o;
}

DeskSession::DeskSession(config::RunRequest settings) : settings_(std::move(settings)) {
  std::string error;
  if (is_postgres_uri(settings_.db)) {
    role_ = postgres_role(settings_.db);
    // A failed connect with an empty error leaves the session unconnected for the login; with a
    // message it ends the construction.
    if (!connect("", error) && !error.empty()) throw UsageError{error};
    return;
  }
  auto connection = open_connection(settings_.db, false, error);
  if (!connection) throw UsageError{error};
  start(std::move(connection));
}

bool DeskSession::connect(const std::string& password, std::string& error) {
  bool needs_password = false;
  auto connection = open_postgres(settings_.db, password, error, needs_password);
  if (!connection) {
    if (needs_password && password.empty()) error.clear();  // the login asks for it
    return false;
  }
  start(std::move(connection));
  return true;
}

bool DeskSession::offered_users(std::vector<std::string>& users, bool& restricted, std::string& error) {
  users.clear();
  const std::string& who = db_->identity();
  if (who.empty() && !db_->identity_error().empty()) {
    // An empty identity is an error only when a reason was recorded; otherwise the empty name goes
    // on to identity_users.
    error = db_->identity_error();
    return false;
  }
  IdentityUsers rows;
  if (!identity_users(db_->connection(), who, rows, error)) return false;
  restricted = rows.restricted;
  if (restricted) {
    users = rows.users;
    return true;
  }
  auto st = db_->connection().prepare(
      "SELECT DISTINCT USUARIO FROM PRM WHERE APLICACION = ? AND PROCESO = 'PGW52' ORDER BY USUARIO");
  if (!st) {
    error = db_->connection().last_error();
    return false;
  }
  st->bind_text(1, std::string(clip(settings_.application)));
  Step s;
  while ((s = st->step()) == Step::Row) users.push_back(st->column_text(0));
  // Rows read before a failed step stay in users, so the caller must go by the result and not by
  // the list.
  if (s == Step::Error) error = db_->connection().last_error();
  return s != Step::Error;
}

void DeskSession::start(std::unique_ptr<Connection> connection) {
  std::string missing;
  // Checked before db_ is set, so connected() stays false when this throws.
  if (!schema_present(*connection, missing))
    throw UsageError{
        trf("a la base de datos {} le faltan tablas de la corrida de cheques (falta {})", settings_.db, missing)};
  db_ = std::make_unique<DataModule>(std::move(connection));
  // admit reads KVT.APLICACION before prepare_run is called, so the globals are filled here first,
  // with no user and no orders.
  config::fill_run_data(request_of(settings_, "", {}, false), db_->GLO, db_->KVT);
}

bool DeskSession::admit(const std::string& user, UserInterface& ui) {
  bool lossless = true;
  const std::string u = to_cp1252(user, &lossless);
  // The length is counted in Windows-1252 bytes: "ñ" is one here, though two in UTF-8.
  if (!lossless || u.size() > std::size_t(kUserLength)) return false;
  if (O_VERIFI(*db_, ui, u, db_->KVT.APLICACION.view(), "PGW52") == 0) return false;
  db_->KVT.USUARIO = u;
  user_ = user;
  return true;
}

bool DeskSession::pending(std::vector<PendingOrder>& orders, std::string& error) {
  return pending_orders(db_->connection(), settings_.company, {}, orders, error);
}

void DeskSession::prepare_run(const std::vector<PendingOrder>& selection, bool posting) {
  config::fill_run_data(request_of(settings_, user_, selection, posting), db_->GLO, db_->KVT);
}

}  // namespace pgw52::desktop
