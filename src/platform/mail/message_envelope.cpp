#include "platform/mail/message_envelope.hpp"

#include "data/fields.hpp"
#include "platform/mail/address_list.hpp"

namespace pgw52 {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The header lines of the message, continuation lines joined to their header.
std::vector<std::string> unfolded_headers(std::string_view eml) {
  std::vector<std::string> headers;
  std::size_t pos = 0;
  while (pos < eml.size()) {
    std::size_t eol = eml.find('\n', pos);
    if (eol == std::string_view::npos) eol = eml.size();
    std::string_view line = eml.substr(pos, eol - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = eol + 1;
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && !headers.empty())
      headers.back() += std::string(line);
    else
      headers.emplace_back(line);
  }
  return headers;
}

// The addresses of one header value: items separated by commas.
bool addresses_of(std::string_view value, std::vector<std::string>& out, std::string& error) {
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) comma = value.size();
    std::string_view item = trimmed(value.substr(start, comma - start));
    const std::size_t lt = item.rfind('<');
    if (lt != std::string_view::npos && item.back() == '>') item = item.substr(lt + 1, item.size() - lt - 2);
    if (!item.empty()) {
      if (!valid_address(item)) {
        error = "direccion mal formada en el mensaje: " + std::string(item);
        return false;
      }
      out.emplace_back(item);
    }
    start = comma + 1;
  }
  return true;
}

}  // namespace

bool read_envelope(std::string_view eml, Envelope& envelope, std::string& error) {
  envelope = {};
  std::vector<std::string> senders;
  for (const auto& h : unfolded_headers(eml)) {
    const std::size_t colon = h.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view name = std::string_view(h).substr(0, colon);
    const std::string_view value = std::string_view(h).substr(colon + 1);
    bool ok = true;
    if (same_text_nocase(name, "From"))
      ok = addresses_of(value, senders, error);
    else if (same_text_nocase(name, "To") || same_text_nocase(name, "Cc"))
      ok = addresses_of(value, envelope.to, error);
    if (!ok) return false;
  }
  if (senders.size() != 1) {
    error = "el mensaje no tiene un remitente (From) único";
    return false;
  }
  if (envelope.to.empty()) {
    error = "el mensaje no tiene destinatarios (To)";
    return false;
  }
  envelope.from = senders.front();
  return true;
}

}  // namespace pgw52
