#include "services/o_getdev.hpp"

#include "data/cp1252.hpp"
#include "data/destination.hpp"
#include "platform/messages.hpp"

namespace pgw52 {

void O_GETDEV(DataModule& db, UserInterface& ui, const std::optional<std::string>& preset) {
  std::optional<DeviceChoice> choice;
  if (preset) {
    choice = DeviceChoice{*preset, db.KVT.NCOPIAS};
  } else if (!ui.interactive()) {
    // Nobody to ask: the choice is cancelled, and the user is told what to give instead.
    ui.message(to_cp1252(tr("no hay terminal; indique --destination")),
               to_cp1252(tr("Elección del dispositivo cancelada")), 1);
  } else {
    choice = ui.choose_device(tr("Seleccione el dispositivo de salida"), destination_words(), db.KVT.NCOPIAS);
  }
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
