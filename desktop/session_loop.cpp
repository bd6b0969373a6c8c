/*
 * Alternates login and main window until the clerk cancels or closes the window without logging
 * out.
 */
#include "session_loop.hpp"

#include <QApplication>

#include "login_dialog.hpp"
#include "selection_window.hpp"

namespace pgw52::desktop {

int run_sessions(DeskSession& session) {
  for (bool first = true;; first = false) {
    LoginDialog login(session);
    if (login.exec() != QDialog::Accepted) return first ? 1 : 0;
    // Created anew after each login, so no filter or check mark carries over to the next user.
    SelectionWindow window(session);
    window.show();
    QApplication::exec();  // until the window closes
    if (!window.logged_out()) return 0;
  }
}

}  // namespace pgw52::desktop
