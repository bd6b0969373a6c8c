/*
 * Grants access only when two checks pass in order: the PRM row for the user, application and
 * process is fetched, then identity_refused returns an empty reason. Either failure shows one
 * message and returns 0.
 */
#include "platform/messages.hpp"
#include "services/o_verifi.hpp"

#include "data/cp1252.hpp"
#include "services/identity.hpp"

namespace pgw52 {
namespace {

// Empty when the identity may act as `user`, else why not.
std::string identity_refused(DataModule& db, std::string_view user) {
  const std::string& who = db.identity();
  // An empty identity ends the check here only when an error text comes with it; otherwise the
  // empty name goes on to may_act_as.
  if (who.empty() && !db.identity_error().empty())
    return trf("no se puede saber quién está conectado: {}", db.identity_error());
  IdentityUsers rows;
  std::string error;
  if (!identity_users(db.connection(), who, rows, error))
    return trf("no se puede leer la tabla de identidades IDENT: {}", error);
  const std::string u = to_utf8(clip(user));
  return may_act_as(rows, u) ? std::string() : identity_refusal(who, u);
}

}  // namespace

Byte O_VERIFI(DataModule& db, UserInterface& ui, std::string_view user, std::string_view application,
              std::string_view process) {
  db.clear(File::PRM);
  db.PRM.USUARIO = clip(user);
  db.PRM.APLICACION = clip(application);
  db.PRM.PROCESO = clip(process);
  // A blank user is refused before the fetch, whatever PRM holds. A fetch result other than
  // kNoError also refuses.
  if (!clip(user).empty() && db.fetch(File::PRM) == kNoError) {
    const std::string why = identity_refused(db, user);
    if (why.empty()) return 1;
    ui.message(to_cp1252(why), tr("Acceso Denegado"), 1);
    return 0;
  }
  const std::string who = clip(user).empty() ? tr("(sin usuario)") : std::string(clip(user));
  ui.message(trf("El usuario {} no tiene acceso al proceso {} de la aplicacion {}", who, std::string(clip(process)),
                 std::string(clip(application))),
             tr("Acceso Denegado"), 1);
  return 0;
}

}  // namespace pgw52
