// Access check of the system-services library: table PRM grants a process
// to a user in an application; no row refuses it. Once the table IDENT holds
// a row, the identity the platform authenticated must also be paired there
// with the user.
#pragma once

#include <string_view>

#include "platform/user_interface.hpp"
#include "services/data_module.hpp"

namespace pgw52 {

// 1 = granted, 0 = refused; a refusal tells the user why.
Byte O_VERIFI(DataModule& db, UserInterface& ui, std::string_view user, std::string_view application,
              std::string_view process);

}  // namespace pgw52
