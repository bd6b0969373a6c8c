#include "services/postgres_uri.hpp"

#include <libpq-fe.h>

#include <algorithm>
#include <vector>

#include "platform/messages.hpp"

namespace pgw52 {
namespace {

constexpr std::string_view kMask = "***";

// One value written in the URI, by its place in the text.
struct Span {
  std::size_t start = 0, size = 0;
};

// What the URI writes where: the password of its user part, and the value of
// each query parameter with its key as libpq reads it (percent-decoded).
struct UriParts {
  std::vector<Span> user_password;
  std::vector<std::pair<std::string, Span>> parameters;
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

UriParts parts_of(std::string_view uri) {
  UriParts parts;
  const std::size_t scheme = uri.find("://");
  if (scheme == std::string_view::npos) return parts;
  const std::size_t start = scheme + 3;
  const std::size_t end = std::min(uri.find_first_of("/?", start), uri.size());
  const std::size_t at = uri.substr(start, end - start).rfind('@');
  if (at != std::string_view::npos) {
    const std::size_t colon = uri.substr(start, at).find(':');
    if (colon != std::string_view::npos && colon + 1 < at)
      parts.user_password.push_back({start + colon + 1, at - colon - 1});
  }
  const std::size_t query = uri.find('?', start);
  if (query == std::string_view::npos) return parts;
  for (std::size_t p = query + 1; p <= uri.size();) {
    const std::size_t amp = std::min(uri.find('&', p), uri.size());
    const std::string_view item = uri.substr(p, amp - p);
    const std::size_t eq = item.find('=');
    if (eq != std::string_view::npos)
      parts.parameters.push_back({lower(percent_decoded(item.substr(0, eq))), {p + eq + 1, item.size() - eq - 1}});
    p = amp + 1;
  }
  return parts;
}

// A key that names a password under any spelling libpq would read
// ("password", "pass%77ord", "sslpassword").
bool names_password(const std::string& decoded_key) {
  return decoded_key.size() >= 8 && decoded_key.compare(decoded_key.size() - 8, 8, "password") == 0;
}

// The spans that hold secrets; with `all_values`, every query value counts
// as one (for a URI that libpq could not read, whose keys cannot be trusted).
std::vector<Span> secret_spans(const UriParts& parts, bool all_values) {
  std::vector<Span> spans = parts.user_password;
  for (const auto& [key, value] : parts.parameters)
    if ((all_values || names_password(key)) && value.size > 0) spans.push_back(value);
  return spans;
}

std::string masked_at(std::string_view uri, std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start > b.start; });
  std::string text(uri);
  for (const Span& s : spans) text.replace(s.start, s.size, kMask);
  return text;
}

// A message of libpq may quote a piece of the URI: every secret text in it is masked.
std::string masked_message(std::string message, std::string_view uri, const std::vector<Span>& spans) {
  for (const Span& s : spans) {
    const std::string secret(uri.substr(s.start, s.size));
    for (std::size_t p = message.find(secret); p != std::string::npos; p = message.find(secret, p + kMask.size()))
      message.replace(p, secret.size(), kMask);
  }
  return message;
}

std::string trimmed(const char* m) {
  std::string s = m ? m : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::string masked_uri(std::string_view uri) { return masked_at(uri, secret_spans(parts_of(uri), false)); }

bool check_postgres_uri(const std::string& uri, std::string& error) {
  const UriParts parts = parts_of(uri);
  char* parse_error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parse_error);
  if (!options) {
    const std::vector<Span> spans = secret_spans(parts, true);
    error = trf("URI de base de datos no válida {}: {}", masked_at(uri, spans),
                masked_message(trimmed(parse_error), uri, spans));
    PQfreemem(parse_error);
    return false;
  }
  bool has_password = !parts.user_password.empty();
  for (const PQconninfoOption* o = options; o->keyword; ++o)
    if (std::string_view(o->keyword) == "password" && o->val && *o->val) has_password = true;
  PQconninfoFree(options);
  if (has_password) {
    error = trf("la URI de base de datos {} lleva una contraseña; désela en un archivo de contraseñas (PGPASSFILE o "
                "~/.pgpass), en PGPASSWORD o en un archivo de servicio",
                masked_at(uri, secret_spans(parts, false)));
    return false;
  }
  return true;
}

}  // namespace pgw52
