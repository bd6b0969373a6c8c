#include "platform/messages.hpp"
#include "services/o_getdev.hpp"

namespace pgw52 {

void O_GETDEV(DataModule& db, UserInterface& ui, const std::optional<std::string>& preset) {
  std::optional<DeviceChoice> choice;
  if (preset)
    choice = DeviceChoice{*preset, db.KVT.NCOPIAS};
  else
    choice = ui.choose_device(tr("Seleccione el dispositivo de salida"), kDestinations, db.KVT.NCOPIAS);
  if (!choice) {
    db.KVT.PROCESO.clear();
    db.GLO.GlobalResponse = 2;
    return;
  }
  db.KVT.DESTINO = choice->destination;
  db.KVT.NCOPIAS = choice->copies;
  db.GLO.GlobalResponse = 1;
}

}  // namespace pgw52
