/*
 * Turns settings written by hand, in a TOML file or as option text, into checked values, and
 * answers bad input with a UsageError. The Config constructor parses the file once. Its getters
 * then look up dotted keys in that table, and require_known_keys walks the same table to catch
 * misspelt names. The free functions stand apart from Config: they split and check order texts,
 * the orders file, the font and the output name.
 */
#include "options.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <toml++/toml.h>

#include "data/cp1252.hpp"
#include "data/fields.hpp"
#include "usage_text.hpp"

namespace pgw52::app {

struct Config::Impl {
  toml::table table;
};

Config::Config(const std::string& path) : impl_(std::make_shared<Impl>()) {
  try {
    // toml++ raises parse_error both for bad syntax and for a file it cannot open, so either one
    // reaches the user as a UsageError.
    impl_->table = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    throw UsageError{"configuration file " + path + ": " + std::string(e.description())};
  }
}

namespace {
toml::node_view<const toml::node> find(const std::shared_ptr<Config::Impl>& impl, const std::string& key) {
  if (!impl) return {};
  // at_path() follows the dots: "mail.transport" finds transport inside the table [mail]. A
  // missing key gives an empty view, which the getters return as nullopt.
  return toml::node_view<const toml::node>(impl->table.at_path(key).node());
}
}  // namespace

std::optional<std::string> Config::text(const std::string& key) const {
  auto n = find(impl_, key);
  if (!n) return std::nullopt;
  // Only a key that is present gets this far, so a wrong type throws instead of passing for an
  // absent key.
  if (auto s = n.value<std::string>()) return *s;
  throw UsageError{"configuration key " + key + " must be a text"};
}

std::optional<long long> Config::number(const std::string& key) const {
  auto n = find(impl_, key);
  if (!n) return std::nullopt;
  // value() also accepts a number that converts without loss: 2.0 reads as 2, while 2.5 throws.
  if (auto v = n.value<long long>()) return *v;
  throw UsageError{"configuration key " + key + " must be a whole number"};
}

std::optional<bool> Config::flag(const std::string& key) const {
  auto n = find(impl_, key);
  if (!n) return std::nullopt;
  if (auto v = n.value<bool>()) return *v;
  throw UsageError{"configuration key " + key + " must be true or false"};
}

std::optional<std::vector<std::string>> Config::list(const std::string& key) const {
  auto n = find(impl_, key);
  if (!n) return std::nullopt;
  const toml::array* a = n.as_array();
  if (!a) throw UsageError{"configuration key " + key + " must be a list of texts"};
  // An empty list in the file gives an empty vector, not nullopt, so the caller can tell it from
  // an absent key.
  std::vector<std::string> out;
  for (const toml::node& e : *a) {
    auto s = e.value<std::string>();
    if (!s) throw UsageError{"configuration key " + key + " must be a list of texts"};
    out.push_back(*s);
  }
  return out;
}

const std::vector<std::string> kConfigKeys = {
    "db",        "orders",    "mode",      "user",         "application",
    "company",   "tmpfile",   "destination", "copies",     "printer",
    "genprint",  "landscape", "font",      "print",        "mail.transport",
    "mail.outbox", "mail.smtp_url", "mail.smtp_user", "mail.smtp_password_file"};

namespace {
// Builds the dotted names that at_path() understands: for transport under [mail] the recursion
// passes the prefix "mail." and adds "mail.transport". A table adds no name of its own, so an
// empty [mail] yields nothing. An array is added under its own name and not searched.
void collect_keys(const toml::table& table, const std::string& prefix, std::vector<std::string>& out) {
  for (auto&& [key, node] : table) {
    const std::string name = prefix + std::string(key.str());
    if (const toml::table* inner = node.as_table())
      collect_keys(*inner, name + ".", out);
    else
      out.push_back(name);
  }
}
}  // namespace

void Config::require_known_keys(const std::vector<std::string>& known) const {
  if (!impl_) return;
  std::vector<std::string> keys;
  collect_keys(impl_->table, "", keys);
  for (const std::string& k : keys)
    if (std::find(known.begin(), known.end(), k) == known.end())
      throw UsageError{"configuration key " + k + " is not known"};
}

void parse_order(const std::string& text, std::string& kind, std::string& cns) {
  const std::string bad = "malformed order " + quoted_input(text) + ": ";
  // The first colon splits, so later ones belong to the consecutive: "A:1:2" gives kind "A" and
  // cns "1:2". Both outputs are assigned before the checks, so after a throw they may hold
  // rejected text.
  const auto colon = text.find(':');
  if (colon == std::string::npos) throw UsageError{bad + "expected KIND:CNS"};
  bool lossless = true;
  kind = to_cp1252(text.substr(0, colon), &lossless);
  cns = to_cp1252(text.substr(colon + 1), &lossless);
  if (!lossless) throw UsageError{bad + "a character the database records cannot hold"};
  if (clip(cns).empty()) throw UsageError{bad + "the consecutive is empty"};
  // The sizes are taken after the conversion to Windows-1252, where a character is one byte; in
  // UTF-8 an accented letter would count twice.
  if (cns.size() > 187) throw UsageError{bad + "the consecutive is longer than 187 characters"};
  if (kind.size() > 20) throw UsageError{bad + "the kind is longer than 20 characters"};
  for (unsigned char c : kind + cns)
    if (c < 32) throw UsageError{bad + "control character"};
}

std::vector<std::string> read_orders_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError{"cannot read the orders file " + path};
  std::vector<std::string> orders;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    // A file saved by an editor that marks UTF-8 starts with the byte-order mark.
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    // Binary mode keeps the carriage return of a CRLF file, which would otherwise end up in the
    // order text. It goes before the empty test, so a blank CRLF line is skipped too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    orders.push_back(line);
  }
  return orders;
}

FontChoice parse_font(const std::string& text) {
  FontChoice f;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // On the last part comma is npos, and the huge count makes substr take the rest.
    // "Arial,10,0,1" gives four parts, and a trailing comma adds an empty fifth.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  auto whole = [&](const std::string& s, long& out) {
    try {
      std::size_t used = 0;
      // Base 0 also reads hexadecimal and octal: "0x10" is 16 and "010" is 8. Comparing used with
      // the length rejects "12pt", where stol would stop after 12.
      out = std::stol(s, &used, 0);
      return used == s.size();
    } catch (...) {
      return false;
    }
  };
  // The count is tested first, because the later tests index parts 1 to 3.
  if (parts.size() != 4 || parts[0].empty() || !whole(parts[1], f.size) || !whole(parts[2], f.color) ||
      !whole(parts[3], f.style) || f.size <= 0)
    throw UsageError{"malformed --font " + quoted_input(text) + ": expected FACE,SIZE,COLOR,STYLE"};
  f.face = parts[0];
  return f;
}

void check_tmpfile(const std::string& tmpfile) {
  bool lossless = true;
  const std::string base = to_cp1252(tmpfile, &lossless);
  // The name is used on the file system exactly as given; KVT:TMPFILE holds
  // its Windows-1252 copy, which must give back the very same name.
  if (!lossless || base.empty() || to_utf8(base) != tmpfile)
    throw UsageError{"--tmpfile " + quoted_input(tmpfile) + " is not a usable file name"};
  if (base.size() > 60) throw UsageError{"--tmpfile is longer than 60 characters: " + quoted_input(tmpfile)};
  if (base.back() == ' ') throw UsageError{"--tmpfile must not end with a blank"};
  std::filesystem::path folder = std::filesystem::path(tmpfile).parent_path();
  // A bare file name has no parent path; it means the current folder.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  // Whether it takes files is the run's check of its destination.
  if (!std::filesystem::is_directory(folder, ec))
    throw UsageError{"the output folder does not exist: " + quoted_input(folder.string())};
}

}  // namespace pgw52::app
