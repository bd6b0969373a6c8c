// Who acts in a command, and `pgw52 users list|grant|revoke`, which keeps the
// table IDENT of the identities the platform authenticates and the
// application users each may act as.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "services/connection.hpp"

namespace pgw52::app {

// The identity of the connection. When `user` was left out and the identity
// may act as one user only, `user` becomes that one; as several, a UsageError
// asks which. With `verbose`, says on
// standard error who acts, and when the database does not restrict the users.
// A database that cannot tell throws std::runtime_error (a fault).
std::string acting_identity(Connection& c, std::string& user, bool verbose);

// Whether the identity may act as `user`; false with `identity_refused` set
// to the line that tells why not.
bool may_act(Connection& c, const std::string& identity, const std::string& user, std::string& refused);

class UsersCommands {
 public:
  UsersCommands(CLI::App& app, bool& verbose);
  // The exit status of `users` when it was given: 0 done, 1 refused, 3 when
  // the database fails; none for another command. Usage errors throw UsageError.
  std::optional<int> run();

 private:
  int list();
  int change(bool grant);

  bool& verbose_;
  CLI::App* list_ = nullptr;
  CLI::App* grant_ = nullptr;
  CLI::App* revoke_ = nullptr;
  std::string db_, identity_, user_;
};

}  // namespace pgw52::app
