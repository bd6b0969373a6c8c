/*
 * Establishes who is behind a connection and which application users that identity may act as. The
 * identity from connection_identity is looked up in IDENT by identity_users, and may_act_as and
 * implied_user then decide from the rows it filled, without going back to the database. Those rows
 * count only after a true result: a failed read can leave `restricted` false, which may_act_as
 * takes as permission.
 */
#include "services/identity.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/messages.hpp"

namespace pgw52 {
namespace {

std::string system_login() {
  const uid_t uid = geteuid();
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  // getpwuid_r returns 0 with a null `found` when the user has no entry, so both are tested. The
  // name points into `buf` and is copied on return.
  if (getpwuid_r(uid, &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
    return found->pw_name;
  return std::to_string(uid);
}

}  // namespace

std::function<std::string()> os_login = system_login;

bool connection_identity(Connection& c, std::string& identity, std::string& error) {
  if (c.backend() == Backend::SQLite) {
    identity = os_login();
    return true;
  }
  auto st = c.prepare("SELECT session_user");
  if (!st || st->step() != Step::Row) {
    error = c.last_error();
    return false;
  }
  identity = st->column_text(0);
  return true;
}

bool identity_users(Connection& c, const std::string& identity, IdentityUsers& out, std::string& error) {
  out = {};
  if (!c.table_exists("IDENT")) return true;
  auto any = c.prepare("SELECT 1 FROM IDENT LIMIT 1");
  if (!any) {
    error = c.last_error();
    return false;
  }
  const Step r = any->step();
  if (r == Step::Error) {
    error = c.last_error();
    return false;
  }
  // This depends on the whole table, not on the identity: an identity without rows in a filled
  // IDENT gets an empty list and is refused every user.
  out.restricted = r == Step::Row;
  any.reset();
  if (!out.restricted) return true;
  auto mine = c.prepare("SELECT USUARIO FROM IDENT WHERE IDENTIDAD = ? ORDER BY USUARIO");
  if (!mine) {
    error = c.last_error();
    return false;
  }
  mine->bind_text(1, identity);
  Step s;
  while ((s = mine->step()) == Step::Row) out.users.push_back(mine->column_text(0));
  if (s == Step::Error) {
    error = c.last_error();
    return false;
  }
  return true;
}

bool may_act_as(const IdentityUsers& rows, const std::string& user) {
  return !rows.restricted || std::find(rows.users.begin(), rows.users.end(), user) != rows.users.end();
}

std::optional<std::string> implied_user(const IdentityUsers& rows, const std::string& user) {
  // With the single row "ANA" and no user given, the result is "ANA"; with two rows, or a user
  // already given, nothing is implied.
  if (!user.empty() || !rows.restricted || rows.users.size() != 1) return std::nullopt;
  return rows.users.front();
}

std::string unrestricted_notice() {
  return tr("la base de datos no restringe los usuarios: su tabla IDENT no tiene filas, así que cualquiera puede "
            "actuar como el usuario que escriba; asigne a cada identidad sus usuarios con: pgw52 users grant "
            "--identity IDENTIDAD --user USUARIO");
}

std::string identity_refusal(const std::string& identity, const std::string& user) {
  return trf("la identidad {} no puede actuar como el usuario {}", identity, user.empty() ? tr("(sin usuario)") : user);
}

}  // namespace pgw52
