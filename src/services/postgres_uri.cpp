#include "services/postgres_uri.hpp"

#include <libpq-fe.h>

#include <vector>

namespace pgw52 {
namespace {

constexpr std::string_view kMask = "***";

// The password texts written in the URI: after "user:" and after "password=".
std::vector<std::string> written_passwords(std::string_view uri) {
  std::vector<std::string> found;
  const std::size_t scheme = uri.find("://");
  if (scheme != std::string_view::npos) {
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(uri.find_first_of("/?#", start), uri.size());
    const std::string_view authority = uri.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      const std::size_t colon = authority.substr(0, at).find(':');
      if (colon != std::string_view::npos && colon + 1 < at)
        found.emplace_back(authority.substr(colon + 1, at - colon - 1));
    }
  }
  for (std::size_t p = uri.find("password="); p != std::string_view::npos; p = uri.find("password=", p + 1)) {
    const std::size_t start = p + 9;
    const std::size_t end = std::min(uri.find_first_of("&#", start), uri.size());
    if (end > start) found.emplace_back(uri.substr(start, end - start));
  }
  return found;
}

std::string masked(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& s : secrets)
    for (std::size_t p = text.find(s); p != std::string::npos; p = text.find(s, p + kMask.size()))
      text.replace(p, s.size(), kMask);
  return text;
}

std::string trimmed(const char* m) {
  std::string s = m ? m : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::string masked_uri(std::string_view uri) { return masked(std::string(uri), written_passwords(uri)); }

bool check_postgres_uri(const std::string& uri, std::string& error) {
  const std::vector<std::string> secrets = written_passwords(uri);
  char* parse_error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parse_error);
  if (!options) {
    error = "invalid database URI " + masked(uri, secrets) + ": " + masked(trimmed(parse_error), secrets);
    PQfreemem(parse_error);
    return false;
  }
  bool has_password = !secrets.empty();
  for (const PQconninfoOption* o = options; o->keyword; ++o)
    if (std::string_view(o->keyword) == "password" && o->val && *o->val) has_password = true;
  PQconninfoFree(options);
  if (has_password) {
    error = "the database URI " + masked(uri, secrets) +
            " carries a password; give it through a password file (PGPASSFILE or ~/.pgpass), "
            "PGPASSWORD or a service file instead";
    return false;
  }
  return true;
}

}  // namespace pgw52
