// The envelope of a stored message: the sender and recipients that the SMTP
// session announces, taken from the message's own From and To headers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pgw52 {

struct Envelope {
  std::string from;
  std::vector<std::string> to;
};

// Reads From and To (and Cc) of the message with GMime, by RFC 5322 (names,
// encoded words, groups). Every address must be well formed: one that cannot
// be read refuses the message rather than being left out.
bool read_envelope(std::string_view eml, Envelope& envelope, std::string& error);

}  // namespace pgw52
