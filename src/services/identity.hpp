// Who is acting: the identity the platform authenticated for a connection,
// and the table IDENT of the application users each identity may act as.
// While IDENT is empty the database does not restrict the users: the user
// given is trusted. Once it holds a row, an identity may act only as the
// users it is paired with.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/connection.hpp"

namespace pgw52 {

// The access row that lets an identity's user manage the table IDENT.
inline constexpr const char* kUsersProcess = "PGW52USUARIOS";

// The operating-system login running this program; the number of the user
// when the system has no name for it. A test may replace the lookup.
extern std::function<std::string()> os_login;

// The identity of a connection, UTF-8: the session's role on PostgreSQL (as
// the server authenticated it), the operating-system login on SQLite. False
// with `error` when the server cannot tell.
bool connection_identity(Connection& c, std::string& identity, std::string& error);

struct IdentityUsers {
  bool restricted = false;         // IDENT holds at least one row
  std::vector<std::string> users;  // the users `identity` may act as, in order
};

// Reads IDENT for `identity`. A database without the table restricts nothing.
bool identity_users(Connection& c, const std::string& identity, IdentityUsers& out, std::string& error);

// Whether the identity may act as `user`: always while IDENT is empty.
bool may_act_as(const IdentityUsers& rows, const std::string& user);

// The one user an identity may act as, when `user` was left out and IDENT
// pairs the identity with exactly one.
std::optional<std::string> implied_user(const IdentityUsers& rows, const std::string& user);

// What `pgw52 init`, `pgw52 users list` and --verbose say of a database whose IDENT is empty.
std::string unrestricted_notice();

// The refusal of an identity that may not act as `user`.
std::string identity_refusal(const std::string& identity, const std::string& user);

}  // namespace pgw52
