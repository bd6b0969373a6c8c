// docs/configuration.md and the sample configuration against the keys the
// program reads: every key described, every key in the sample, none other.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "app/pgw52_process.hpp"
#include "config/options.hpp"
#include "config/paid_items_config.hpp"
#include "config/positive_pay_config.hpp"
#include "support/temp_dir.hpp"

namespace pgw52::e2e {
namespace {

const std::string kSource = PGW52_SOURCE_DIR;

// The keys of docs/configuration.md: the first cell of each table row, | `mail.outbox` | ...
// ("*" stands for a name the user gives, as in `calibration.*.offset_x`).
std::set<std::string> described_keys(const std::string& text) {
  std::set<std::string> keys;
  const std::regex row(R"(\| `([a-z_.*]+)` \|.*)");
  std::istringstream in(text);
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, row)) keys.insert(m[1].str());
  return keys;
}

// The keys of the sample, commented out: "# key = value", under "# [table]" as
// "table.key" and under "# [table."NAME"]" as "table.*.key".
std::set<std::string> sample_keys(const std::string& text) {
  std::set<std::string> keys;
  const std::regex table_line(R"(# ?\[(\w+)(\."[^"]+")?\])"), key_line(R"(# ?(\w+) = .+)");
  std::istringstream in(text);
  std::string table;
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, m, table_line)) table = m[1].str() + (m[2].matched ? ".*." : ".");
    if (std::regex_match(line, m, key_line)) keys.insert(table + m[1].str());
  }
  return keys;
}

// The keys of the run and of [mail], and those of the [positive_pay] layouts
// (with the columns' own keys when `with_column_keys`).
std::set<std::string> every_key(bool with_column_keys) {
  std::set<std::string> keys(config::kConfigKeys.begin(), config::kConfigKeys.end());
  for (const std::string& k : config::kPositivePayKeys) keys.insert("positive_pay." + k);
  for (const std::string& k : config::kPaidItemsKeys) keys.insert("paid_items." + k);
  if (with_column_keys) {
    for (const std::string& k : config::kPositivePayColumnKeys) keys.insert("positive_pay.columns." + k);
    for (const std::string& k : config::kPaidItemsColumnKeys) keys.insert("paid_items.columns." + k);
  }
  return keys;
}

TEST(Pgw52ConfigurationReference, DescribesEveryKeyTheProgramReads) {
  // A key is described by a row of a table: | `mail.outbox` | ...
  EXPECT_EQ(described_keys(file_text(kSource + "/docs/configuration.md")), every_key(true));
}

// The sample holds every key, commented out: with the "#" taken away it is a
// configuration the program accepts.
TEST(Pgw52ConfigurationReference, TheSampleHoldsEveryKeyAndIsAcceptedUncommented) {
  const std::string sample = file_text(kSource + "/packaging/pgw52.toml");
  EXPECT_EQ(sample_keys(sample), every_key(false));

  const std::string uncommented =
      std::regex_replace(sample, std::regex(R"(^# ?((\w+ = |\[\w+(\."[^"]+")?\]).*)$)", std::regex::multiline), "$1");
  test::TempDir dir;
  write_text(dir.file("pgw52.toml"), uncommented);
  const config::Config config(dir.file("pgw52.toml"));
  config.require_known_keys(config::kConfigKeys);
  const PositivePayLayout layout = config::positive_pay_layout(dir.file("pgw52.toml"), "01");
  EXPECT_TRUE(layout.fixed);
  EXPECT_EQ(layout.columns.size(), 7u);
  const PaidItemsLayout paid = config::paid_items_layout(dir.file("pgw52.toml"), "01");
  EXPECT_TRUE(paid.fixed);
  EXPECT_EQ(paid.columns.size(), 5u);
  const std::vector<std::string> printers = config.names_in({"calibration"});
  ASSERT_EQ(printers.size(), 1u);
  for (const std::string& key : config::kConfigKeys) {  // each of the type the program reads it as
    SCOPED_TRACE(key);
    if (key.rfind("calibration.*.", 0) == 0) {
      const config::Config::Path path{"calibration", printers[0], key.substr(14)};
      if (key.find(".offset_") != std::string::npos)
        EXPECT_TRUE(config.number(path));
      else
        EXPECT_TRUE(config.real(path));
    } else if (key == "copies" || key == "mail.timeout" || key == "register.stale_days")
      EXPECT_TRUE(config.number(key));
    else if (key == "landscape")
      EXPECT_TRUE(config.flag(key));
    else
      EXPECT_TRUE(config.text(key));
  }
}

}  // namespace
}  // namespace pgw52::e2e
