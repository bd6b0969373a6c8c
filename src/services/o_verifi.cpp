#include "platform/messages.hpp"
#include "services/o_verifi.hpp"

namespace pgw52 {

Byte O_VERIFI(DataModule& db, UserInterface& ui, std::string_view user, std::string_view application,
              std::string_view process) {
  db.clear(File::PRM);
  db.PRM.USUARIO = clip(user);
  db.PRM.APLICACION = clip(application);
  db.PRM.PROCESO = clip(process);
  if (!clip(user).empty() && db.fetch(File::PRM) == kNoError) return 1;
  const std::string who = clip(user).empty() ? tr("(sin usuario)") : std::string(clip(user));
  ui.message(trf("El usuario {} no tiene acceso al proceso {} de la aplicacion {}", who, std::string(clip(process)),
                 std::string(clip(application))),
             tr("Acceso Denegado"), 1);
  return 0;
}

}  // namespace pgw52
