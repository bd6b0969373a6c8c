// Checks of a database connection URI before it is used. The password of the
// server database comes only from libpq's own means (password file, PGPASSWORD,
// service file): a URI that carries one is refused, and never echoed.
#pragma once

#include <string>
#include <string_view>

namespace pgw52 {

// True when `uri` is a well-formed connection URI without a password;
// otherwise false with `error` telling why (the password masked).
bool check_postgres_uri(const std::string& uri, std::string& error);

// `uri` with the password of its user part and of a password= parameter masked.
std::string masked_uri(std::string_view uri);

}  // namespace pgw52
