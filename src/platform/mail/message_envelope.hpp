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

// Reads From and To (and Cc) of the header section. Accepts "addr" and
// "Name <addr>" forms; every address must be well formed.
bool read_envelope(std::string_view eml, Envelope& envelope, std::string& error);

}  // namespace pgw52
