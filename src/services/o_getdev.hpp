// The output device choice of the system-services library.
#pragma once

#include <optional>
#include <string>

#include "platform/user_interface.hpp"
#include "services/data_module.hpp"

namespace pgw52 {

// With a destination given in advance nothing is asked; otherwise the user
// chooses the destination and the copies. Leaves the choice in KVT:DESTINO
// and KVT:NCOPIAS and GlobalResponse = 1; a
// cancelled choice (or nobody to ask) leaves KVT:PROCESO blank and
// GlobalResponse = 2. With nobody to ask it says so in one message that
// names --destination.
void O_GETDEV(DataModule& db, UserInterface& ui, const std::optional<std::string>& preset);

}  // namespace pgw52
