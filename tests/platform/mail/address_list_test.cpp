/*
 * Checks how a free-text field of mail addresses is split, how a single address is judged, and how
 * a list is shortened to a field's width. Splitting keeps the order of the pieces and sets
 * malformed ones apart instead of losing them.
 */
#include "platform/mail/address_list.hpp"

#include <gtest/gtest.h>

namespace pgw52 {
namespace {

TEST(MailAddressList, SplitsAtCommasSemicolonsAndBlanks) {
  // Runs of separators and blanks at either end must not produce empty pieces in either list.
  const AddressList list = split_addresses(" ana@prov.com.co, luis@prov.co;pagos@x.test\tjefe@x.test ;; ");
  EXPECT_EQ(list.addresses,
            (std::vector<std::string>{"ana@prov.com.co", "luis@prov.co", "pagos@x.test", "jefe@x.test"}));
  EXPECT_TRUE(list.malformed.empty());
}

TEST(MailAddressList, KeepsMalformedPiecesApart) {
  const AddressList list = split_addresses("ana@prov.co, juan.perez; luis@@prov.co");
  EXPECT_EQ(list.addresses, (std::vector<std::string>{"ana@prov.co"}));
  EXPECT_EQ(list.malformed, (std::vector<std::string>{"juan.perez", "luis@@prov.co"}));
}

TEST(MailAddressList, ChecksEachAddress) {
  struct Case {
    const char* address;
    bool valid;
  };
  // A domain needs at least two labels, so ana@prov is refused, and dots may not lead, trail or
  // double. Letters outside ASCII are refused on both sides. A quote is accepted only when the
  // pair encloses the whole local part.
  const Case cases[] = {
      {"ana@prov.co", true},
      {"a.b+pagos@sub.prov-1.com", true},
      {"o'neil@x.test", true},
      {"@prov.co", false},
      {"ana@", false},
      {"ana@prov", false},
      {"ana.@prov.co", false},
      {".ana@prov.co", false},
      {"an..a@prov.co", false},
      {"ana@prov..co", false},
      {"ana@-prov.co", false},
      {"ana@prov.co.", false},
      {"ana(x)@prov.co", false},
      {"<ana@prov.co>", false},
      {"mu\xF1oz@prov.co", false},
      {"ana@pr\xF3v.co", false},
      // what the mail library's RFC 5322 reading refuses, or reads as something else
      {"ana\"@prov.co", false},
      {"ana@prov.co>", false},
      {"Ana<ana@prov.co>", false},
      {"ana@prov.co(x)", false},
      {"ana:@prov.co", false},
      {"\"ana\"@prov.co", true},
  };
  for (const Case& c : cases) EXPECT_EQ(valid_address(c.address), c.valid) << c.address;
}

TEST(MailAddressList, AFieldTooShortForTheListKeepsOnlyWholeAddresses) {
  struct Case {
    const char* whole;
    std::size_t width;
    const char* kept;
    const char* dropped;
  };
  // The full list has 11 + 2 + 12 = 25 characters, so width 24 cuts the second address by one
  // letter. dropped names only the address that the cut falls inside: at width 11 the second one
  // is left out whole and dropped stays empty.
  const Case cases[] = {
      {"ana@prov.co, luis@prov.co", 30, "ana@prov.co, luis@prov.co", ""},  // it fits
      {"ana@prov.co, luis@prov.co", 24, "ana@prov.co, ", "luis@prov.co"},  // "luis@prov.c" would be another address
      {"ana@prov.co, luis@prov.co", 11, "ana@prov.co", ""},                // the cut falls at the separator
      {"ana@prov.co, luis@prov.co", 13, "ana@prov.co, ", ""},              // ... or right after it
      {"ana@prov.co;luis@prov.co;x@y.co", 20, "ana@prov.co;", "luis@prov.co"},
      {"luis@prov.co", 5, "", "luis@prov.co"},
  };
  for (const Case& c : cases) {
    // The variable starts with old text to prove that the call clears it when no address is cut.
    std::string dropped = "earlier";
    EXPECT_EQ(addresses_within(c.whole, c.width, dropped), c.kept) << c.whole << " in " << c.width;
    EXPECT_EQ(dropped, c.dropped) << c.whole << " in " << c.width;
  }
}

}  // namespace
}  // namespace pgw52
