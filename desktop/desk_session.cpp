#include "desk_session.hpp"

#include <cstdlib>
#include <filesystem>

#include "config/calibration_options.hpp"
#include "data/cp1252.hpp"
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

template <std::size_t N>
std::size_t capacity(const Str<N>&) {
  return N;
}
template <std::size_t N>
std::size_t capacity(const CStr<N>&) {
  return N - 1;
}

// A setting into its field: refused when Windows-1252 cannot hold it or it does not fit.
template <typename Field>
void put(Field& field, const std::string& utf8, const char* what) {
  bool lossless = true;
  const std::string t = to_cp1252(utf8, &lossless);
  if (!lossless)
    throw UsageError{trf("{} tiene un carácter que los registros de la base de datos no pueden guardar", what)};
  if (t.size() > capacity(field)) throw UsageError{trf("{} es demasiado largo", what)};
  field = t;
}

}  // namespace

std::string default_config_path() {
  namespace fs = std::filesystem;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return (fs::path(xdg) / "pgw52/pgw52.toml").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".config/pgw52/pgw52.toml").string();
  return {};
}

config::RunOptions read_settings(const std::string& config_path, const std::string& db) {
  config::RunOptions o;
  if (!config_path.empty()) {
    const config::Config cfg(config_path);
    cfg.require_known_keys(config::kConfigKeys);
    auto text = [&](const char* key, std::string& target) {
      if (auto v = cfg.text(key)) target = *v;
    };
    text("db", o.db);
    text("user", o.user);
    text("application", o.application);
    text("company", o.company);
    text("tmpfile", o.tmpfile);
    text("printer", o.printer);
    text("genprint", o.genprint);
    config::read_mail_config(cfg, o.mail, false, false);
    if (auto v = cfg.number("copies")) o.copies = int(*v);
    if (auto v = cfg.flag("landscape")) o.landscape = *v;
    if (auto v = cfg.text("font")) o.font = config::parse_font(*v);
    o.calibrations = config::read_calibrations(cfg, o.landscape);  // after landscape: the paper it checks against
  }
  if (!db.empty()) o.db = db;
  if (o.db.empty())
    throw UsageError{tr("falta la base de datos: indique --db o la clave db del archivo de configuración")};
  if (o.copies < 1 || o.copies > 32767) throw UsageError{tr("copies debe ir de 1 a 32767")};
  if (o.mail.transport != "outbox" && o.mail.transport != "smtp")
    throw UsageError{tr("mail.transport debe ser outbox o smtp")};
  config::check_tmpfile(o.tmpfile);
  if (o.mail.outbox.empty()) o.mail.outbox = default_outbox_dir(o.tmpfile);
  return o;
}

DeskSession::DeskSession(config::RunOptions settings) : settings_(std::move(settings)) {
  std::string error;
  if (is_postgres_uri(settings_.db)) {
    role_ = postgres_role(settings_.db);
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
  if (s == Step::Error) error = db_->connection().last_error();
  return s != Step::Error;
}

void DeskSession::start(std::unique_ptr<Connection> connection) {
  std::string missing;
  if (!schema_present(*connection, missing))
    throw UsageError{
        trf("a la base de datos {} le faltan tablas de la corrida de cheques (falta {})", settings_.db, missing)};
  db_ = std::make_unique<DataModule>(std::move(connection));
  KVT_Settings& KVT = db_->KVT;
  put(db_->GLO.CIAUSR, settings_.company, "company");
  put(KVT.APLICACION, settings_.application, "application");
  put(KVT.TMPFILE, settings_.tmpfile, "tmpfile");
  put(KVT.GENPRINT, settings_.genprint, "genprint");
  KVT.LANDSCAPE = settings_.landscape ? 1 : 0;
  if (settings_.font) {
    KVT.SLCFONT = 1;
    put(KVT.TYPEFACE, settings_.font->face, "font");
    KVT.FONTSIZE = Long(settings_.font->size);
    KVT.FONTCOLOR = Long(settings_.font->color);
    KVT.FONTSTYLE = Long(settings_.font->style);
  }
}

bool DeskSession::admit(const std::string& user, UserInterface& ui) {
  bool lossless = true;
  const std::string u = to_cp1252(user, &lossless);
  if (!lossless || u.size() > capacity(db_->KVT.USUARIO)) return false;
  if (O_VERIFI(*db_, ui, u, db_->KVT.APLICACION.view(), "PGW52") == 0) return false;
  db_->KVT.USUARIO = u;
  user_ = user;
  return true;
}

bool DeskSession::pending(std::vector<PendingOrder>& orders, std::string& error) {
  return pending_orders(db_->connection(), settings_.company, {}, orders, error);
}

void DeskSession::prepare_run(const std::vector<PendingOrder>& selection, bool posting) {
  GLO_Globals& GLO = db_->GLO;
  GLO.QGCIG.clear();
  for (const PendingOrder& o : selection) {
    QGCIG_Record q;
    q.TIPO = to_cp1252(o.kind);
    q.CNS = to_cp1252(o.cns);
    GLO.QGCIG.push_back(q);
  }
  GLO.STRING99 = posting ? "0" : "1";
  db_->KVT.NCOPIAS = Short(settings_.copies);
}

}  // namespace pgw52::desktop
