#include "services/o_getdev.hpp"

namespace pgw52 {

void O_GETDEV(DataModule& db, UserInterface& ui, const std::optional<std::string>& preset) {
  std::optional<std::string> choice = preset;
  if (!choice) choice = ui.choose("Seleccione el dispositivo de salida", kDestinations);
  if (!choice) {
    db.KVT.PROCESO.clear();
    db.GLO.GlobalResponse = 2;
    return;
  }
  db.KVT.DESTINO = *choice;
  db.GLO.GlobalResponse = 1;
}

}  // namespace pgw52
