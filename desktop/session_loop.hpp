// The clerk's sessions: the login, then the main window until "Salir"
// (Ctrl+Q) or "Cerrar sesión", which asks for the user again.
#pragma once

#include "desk_session.hpp"

namespace pgw52::desktop {

// Runs the sessions on the application's event loop. Returns the program's
// exit status: 1 for Cancel at the first login, 0 otherwise.
int run_sessions(DeskSession& session);

}  // namespace pgw52::desktop
