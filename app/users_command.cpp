/*
 * Settles which application users a system identity may act as, and maintains the table IDENT that
 * says so. acting_identity() finds who is connected and fills in the user where the rows imply
 * one; may_act() tests one user against the table as it is at that moment. UsersCommands lists,
 * grants and revokes rows. Its change() checks and writes in one transaction, which Rollback
 * undoes when a return or an exception comes before the commit.
 */
#include "users_command.hpp"

#include <iostream>
#include <stdexcept>

#include "data/cp1252.hpp"
#include "config/options.hpp"
#include "platform/messages.hpp"
#include "run/run_outcome.hpp"
#include "services/identity.hpp"
#include "services/schema.hpp"

namespace pgw52::app {

using namespace pgw52::config;
namespace {

constexpr int kWaitMs = 10000;

// Must be declared after the connection, so that it is destroyed while the connection still
// exists. After a successful commit no transaction is open and the destructor does nothing.
struct Rollback {
  Connection& c;
  ~Rollback() {
    if (c.in_transaction()) c.rollback();
  }
};

std::string who(Connection& c) {
  std::string identity, error;
  if (!connection_identity(c, identity, error))
    throw std::runtime_error(trf("no se puede saber quién está conectado: {}", error));
  return identity;
}

IdentityUsers read_users(Connection& c, const std::string& identity) {
  IdentityUsers rows;
  std::string error;
  if (!identity_users(c, identity, rows, error))
    throw std::runtime_error(trf("no se puede leer la tabla de identidades IDENT: {}", error));
  return rows;
}

// A name for IDENT: given, storable in the records and not too long.
void check_name(const std::string& text, const char* flag, std::size_t longest) {
  bool lossless = true;
  // Lengths are measured on the CP1252 text, where a letter takes one byte: 30 times ñ fits a
  // limit of 30 though it takes 60 bytes in UTF-8. Blanks at the ends are refused and not trimmed,
  // so the name stored is the name typed.
  const std::string t = to_cp1252(text, &lossless);
  if (clip(t).empty()) throw UsageError{trf("falta {}", flag)};
  if (!lossless)
    throw UsageError{trf("{} tiene un carácter que los registros de la base de datos no pueden guardar", flag)};
  if (t.size() > longest || clip(t).size() != t.size() || t.front() == ' ')
    throw UsageError{trf("{} es demasiado largo o empieza o termina en blanco", flag)};
}

// The list only reads: it reads a database that nobody may write.
std::unique_ptr<Connection> open_ident(const std::string& db, bool only_reads) {
  if (db.empty()) throw UsageError{tr("falta --db")};
  std::string error;
  auto c = only_reads ? open_connection_to_read(db, error) : open_connection(db, false, error);
  if (!c) throw UsageError{error};
  if (!c->table_exists("IDENT"))
    throw UsageError{
        trf("la base de datos {0} no tiene tabla de identidades (falta IDENT); créela con: pgw52 init --db {0}", db)};
  return c;
}

int say(const std::string& line, int status) {
  std::cerr << "pgw52: " << line << "\n";
  return status;
}

}  // namespace

std::string acting_identity(Connection& c, std::string& user, bool verbose) {
  const std::string identity = who(c);
  const IdentityUsers rows = read_users(c, identity);
  // A user implied by the rows is written into the caller's `user`. Only when the name is still
  // empty and several users are possible must the caller choose, and the error lists them.
  if (auto only = implied_user(rows, user)) user = *only;
  if (user.empty() && rows.users.size() > 1) {
    std::string all;
    for (const std::string& u : rows.users) all += (all.empty() ? "" : ", ") + u;
    throw UsageError{trf("la identidad {} puede actuar como {}: diga cuál con --user", identity, all)};
  }
  if (verbose) {
    if (!rows.restricted)
      std::cerr << "pgw52: " << unrestricted_notice() << "\n";
    else
      std::cerr << "pgw52: " << trf("la identidad {} actúa como el usuario {}", identity, user) << "\n";
  }
  return identity;
}

// Reads the table anew, so a grant revoked since acting_identity() counts. `refused` is set only
// when the answer is no; a table that cannot be read throws instead.
bool may_act(Connection& c, const std::string& identity, const std::string& user, std::string& refused) {
  if (may_act_as(read_users(c, identity), user)) return true;
  refused = identity_refusal(identity, user);
  return false;
}

UsersCommands::UsersCommands(CLI::App& app, bool& verbose) : verbose_(verbose) {
  auto* users = app.add_subcommand(
      "users", tr("Las identidades (usuarios del sistema o roles de PostgreSQL) y los usuarios de la aplicación "
                  "como los que cada una puede actuar"));
  users->require_subcommand(1);
  // The subcommands bind their flags to the same fields db_, identity_ and user_. They cannot
  // overwrite each other, as require_subcommand(1) accepts exactly one of them.
  auto common = [&](CLI::App* c) {
    c->add_option("--db", db_, tr("Archivo SQLite o URI postgresql://"))->required();
    c->add_flag("--verbose", verbose_, tr("Dice qué identidad actúa"));
  };
  list_ = users->add_subcommand("list", tr("Lista cada identidad y los usuarios como los que puede actuar"));
  common(list_);
  grant_ = users->add_subcommand(
      "grant", tr("Deja que una identidad actúe como un usuario (pide el acceso PGW52USUARIOS, salvo la primera vez)"));
  revoke_ = users->add_subcommand("revoke", tr("Quita a una identidad un usuario como el que podía actuar"));
  for (CLI::App* c : {grant_, revoke_}) {
    common(c);
    c->add_option("--identity", identity_, tr("Usuario del sistema (SQLite) o rol de PostgreSQL"))->required();
    c->add_option("--user", user_, tr("El usuario de la aplicación"))->required();
  }
}

std::optional<int> UsersCommands::run() {
  if (*list_) return list();
  if (*grant_) return change(true);
  if (*revoke_) return change(false);
  return std::nullopt;
}

int UsersCommands::list() {
  const auto c = open_ident(db_, true);
  if (verbose_) std::cerr << "pgw52: " << trf("actúa la identidad {}", who(*c)) << "\n";
  auto st = c->prepare("SELECT IDENTIDAD, USUARIO FROM IDENT ORDER BY IDENTIDAD, USUARIO");
  if (!st) return say(trf("no se puede leer la tabla de identidades IDENT: {}", c->last_error()), kExitFault);
  std::vector<std::pair<std::string, std::string>> rows;
  std::size_t width = std::string_view("IDENTIDAD").size();
  Step s;
  while ((s = st->step()) == Step::Row) {
    rows.emplace_back(st->column_text(0), st->column_text(1));
    width = std::max(width, rows.back().first.size());
  }
  // The loop ends after the last row or on an error. Nothing has been printed yet, so a failed
  // read does not leave part of a list that looks whole.
  if (s == Step::Error)
    return say(trf("no se puede leer la tabla de identidades IDENT: {}", c->last_error()), kExitFault);
  if (rows.empty()) return say(unrestricted_notice(), kExitCompleted);
  auto line = [&](const std::string& a, const std::string& b) {
    // `width` is at least the length of every text in the first column, so the subtraction cannot
    // wrap below zero. With width 9, "ana" gets 9 - 3 + 2 = 8 blanks and the second column starts
    // after 11 characters.
    std::cout << a << std::string(width - a.size() + 2, ' ') << b << "\n";
  };
  line("IDENTIDAD", "USUARIO");
  for (const auto& [identity, user] : rows) line(identity, user);
  std::cout.flush();
  return std::cout ? kExitCompleted : say(tr("no se pudo escribir el listado"), kExitFault);
}

int UsersCommands::change(bool grant) {
  check_name(identity_, "--identity", 63);
  check_name(user_, "--user", 30);
  const auto c = open_ident(db_, false);
  const std::string acting = who(*c);
  if (verbose_) std::cerr << "pgw52: " << trf("actúa la identidad {}", acting) << "\n";
  auto failed = [&](const char* what) {
    return say(trf("no se pudo cambiar la tabla de identidades IDENT ({}): {}", what, c->last_error()), kExitFault);
  };
  // The right is checked and the table changed in one transaction: a grant
  // that another identity revokes meanwhile is not lost.
  if (!c->begin(kWaitMs)) return failed("BEGIN");
  Rollback guard{*c};
  const IdentityUsers mine = read_users(*c, acting);
  // While the table restricts nobody, no identity could show the right, so a first grant passes
  // without it.
  if (mine.restricted) {
    bool allowed = false;
    auto st = c->prepare("SELECT 1 FROM PRM WHERE USUARIO = ? AND PROCESO = ?");
    if (!st) return failed("PRM");
    // One user with the row in PRM is enough. The statement is reused, so it is reset before the
    // next user is bound. A restricted identity without users skips the loop and is refused.
    for (const std::string& u : mine.users) {
      st->reset();
      st->bind_text(1, u);
      st->bind_text(2, kUsersProcess);
      const Step r = st->step();
      if (r == Step::Error) return failed("PRM");
      allowed = allowed || r == Step::Row;
    }
    if (!allowed)
      return say(trf("la identidad {} no tiene acceso al proceso {}: ninguno de sus usuarios tiene esa fila en PRM",
                     acting, kUsersProcess),
                 kExitNotCompleted);
  }
  if (grant) {
    auto st = c->prepare("INSERT INTO IDENT (IDENTIDAD, USUARIO) VALUES (?, ?) ON CONFLICT DO NOTHING");
    if (!st) return failed("INSERT");
    st->bind_text(1, identity_);
    st->bind_text(2, user_);
    if (st->step() == Step::Error) return failed("INSERT");
    // No changed row means that the pair was already there, which still ends as completed: a grant
    // can be repeated.
    const bool added = st->changes() > 0;
    st.reset();
    if (!c->commit()) return failed("COMMIT");
    say(added ? trf("la identidad {} puede actuar ahora como el usuario {}", identity_, user_)
              : trf("la identidad {} ya podía actuar como el usuario {}", identity_, user_),
        kExitCompleted);
    // `mine` was read before the insert, so it still tells whether the database was unrestricted
    // until this grant.
    if (!mine.restricted) say(tr("la base de datos restringe ahora los usuarios a los de la tabla IDENT"), 0);
    return kExitCompleted;
  }
  // The last row is kept: without it the database would trust every typed user again.
  auto count = c->prepare("SELECT COUNT(*) FROM IDENT");
  // Counted before the delete, so `rows` includes the row about to go.
  if (!count || count->step() != Step::Row) return failed("COUNT");
  const auto rows = count->column_int(0);
  count.reset();
  auto st = c->prepare("DELETE FROM IDENT WHERE IDENTIDAD = ? AND USUARIO = ?");
  if (!st) return failed("DELETE");
  st->bind_text(1, identity_);
  st->bind_text(2, user_);
  if (st->step() == Step::Error) return failed("DELETE");
  // Tested before the count below, so a pair that is not in the table is reported as such even
  // when a single row is left.
  if (st->changes() == 0)
    return say(trf("la identidad {} no podía actuar como el usuario {}", identity_, user_), kExitNotCompleted);
  // With `rows` at 1 the delete has just emptied the table. Returning without a commit lets
  // Rollback put the row back; with 2 rows one remains and the delete is committed.
  if (rows <= 1)
    return say(tr("no se quita la última fila de la tabla IDENT: sin ella la base de datos dejaría de restringir "
                  "los usuarios; dé antes otra identidad con pgw52 users grant"),
               kExitNotCompleted);
  st.reset();
  if (!c->commit()) return failed("COMMIT");
  return say(trf("la identidad {} ya no puede actuar como el usuario {}", identity_, user_), kExitCompleted);
}

}  // namespace pgw52::app
