// E-mail addresses as users type them: one text holding several addresses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pgw52 {

struct AddressList {
  std::vector<std::string> addresses;  // well-formed addresses, in the order typed
  std::vector<std::string> malformed;  // pieces that are not an address
};

// Splits a text at commas, semicolons and blanks (tabs and line ends too) and
// checks every piece.
AddressList split_addresses(std::string_view text);

// What a field of `width` characters keeps of the address list `whole` that
// is longer than it: the addresses that fit entirely, never the beginning of
// one cut short. `dropped` receives the address the cut went through (empty
// when the cut fell between two addresses).
std::string addresses_within(std::string_view whole, std::size_t width, std::string& dropped);

// A bare address local@domain, in ASCII, as the mail library reads it by
// RFC 5322 and exactly as written (no name, comment or brackets), whose domain
// is a host name of at least two labels of letters, digits and inner hyphens.
bool valid_address(std::string_view address);

}  // namespace pgw52
