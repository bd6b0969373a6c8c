#include "platform/mail/address_list.hpp"

#include <gtest/gtest.h>

namespace pgw52 {
namespace {

TEST(MailAddressList, SplitsAtCommasSemicolonsAndBlanks) {
  const AddressList list = split_addresses(" ana@prov.com.co, luis@prov.co;pagos@x.test\tjefe@x.test ;; ");
  EXPECT_EQ(list.addresses, (std::vector<std::string>{"ana@prov.com.co", "luis@prov.co", "pagos@x.test", "jefe@x.test"}));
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
  const Case cases[] = {
      {"ana@prov.co", true},         {"a.b+pagos@sub.prov-1.com", true}, {"o'neil@x.test", true},
      {"@prov.co", false},           {"ana@", false},                     {"ana@prov", false},
      {"ana.@prov.co", false},       {".ana@prov.co", false},             {"an..a@prov.co", false},
      {"ana@prov..co", false},       {"ana@-prov.co", false},             {"ana@prov.co.", false},
      {"ana(x)@prov.co", false},     {"<ana@prov.co>", false},            {"mu\xF1oz@prov.co", false},
      {"ana@pr\xF3v.co", false},
  };
  for (const Case& c : cases) EXPECT_EQ(valid_address(c.address), c.valid) << c.address;
}

}  // namespace
}  // namespace pgw52
