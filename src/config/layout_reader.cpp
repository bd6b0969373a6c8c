/*
 * Checks the values of layout tables and reports the first fault with its place in the file. The
 * typed readers either return a valid value or end in wrong(), which throws, so callers need no
 * error path. layout_tables() walks a section, handing over the common table first and then each
 * bank's own, with the key prefix that messages need.
 */
#include "config/layout_reader.hpp"

#include <algorithm>

#include "platform/messages.hpp"

namespace pgw52::config {
namespace {

// Counts the bytes that do not continue a UTF-8 character: "ñ" is two bytes, C3 B1, and counts as
// one.
std::size_t characters(const std::string& utf8) {
  return std::size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

void LayoutReader::wrong(const toml::node& n, const std::string& key, const std::string& why, const char* what) const {
  const toml::source_position at = n.source().begin;
  throw UsageError{(at.line ? path_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column)
                            : trf("archivo de configuración {}", path_)) +
                   ": " + trf(what ? what : N_("la clave de configuración {} {}"), key, why)};
}

std::string LayoutReader::text(const toml::node& n, const std::string& key) const {
  auto s = n.value<std::string>();
  if (!s) wrong(n, key, tr("debe ser un texto"));
  if (characters(*s) > std::size_t(kMaxLayoutWidth))
    wrong(n, key, trf("debe tener a lo más {} caracteres", kMaxLayoutWidth));
  return *s;
}

std::string LayoutReader::word(const toml::node& n, const std::string& key,
                               const std::vector<std::string>& allowed) const {
  const std::string v = text(n, key);
  if (std::find(allowed.begin(), allowed.end(), v) != allowed.end()) return v;
  std::string words;
  // Builds the list for the message: two allowed words a and b give "a" o "b", quotes included.
  for (const std::string& w : allowed) words += (words.empty() ? "\"" : tr(" o ") + std::string("\"")) + w + "\"";
  wrong(n, key, trf("debe ser {}", words));
}

std::string LayoutReader::character(const toml::node& n, const std::string& key, bool may_be_empty) const {
  const std::string v = text(n, key);
  // The size is in bytes, so only ASCII passes: "ñ" takes two bytes and is refused, as are control
  // characters, the double quote and DEL.
  if (v.size() == 1 && v[0] >= ' ' && v[0] != '"' && v[0] != 0x7F) return v;
  if (v.empty() && may_be_empty) return v;
  wrong(n, key, may_be_empty ? tr("debe ser un carácter simple o nada") : tr("debe ser un carácter simple"));
}

long long LayoutReader::whole(const toml::node& n, const std::string& key, long long low, long long high) const {
  // The type is tested first because as_integer() gives null for any other node. A float such as
  // 5.0 is refused too.
  if (!n.is_integer() || n.as_integer()->get() < low || n.as_integer()->get() > high)
    wrong(n, key, trf("debe ser un número entero de {} a {}", low, high));
  return n.as_integer()->get();
}

bool LayoutReader::layout_key(const toml::node& n, const std::string& name, const std::string& prefix,
                              const std::string& section, const std::vector<std::string>& keys) const {
  // False tells the caller to skip this key, since it holds the banks' tables. Under a longer
  // prefix "bank" gets no exception and must be among `keys` like any other name.
  if (name == "bank" && prefix == section) return false;
  if (std::find(keys.begin(), keys.end(), name) == keys.end()) wrong(n, prefix + name, tr("no se conoce"));
  return true;
}

bool LayoutReader::boolean(const toml::node& n, const std::string& key) const {
  if (!n.is_boolean()) wrong(n, key, tr("debe ser true o false"));
  return n.as_boolean()->get();
}

void LayoutReader::each_column(const toml::node& n, const std::string& key, const std::vector<std::string_view>& fields,
                               const std::vector<std::string>& keys,
                               const std::function<void(const toml::table&, const std::string&)>& each) const {
  const toml::array* list = n.as_array();
  // An empty list is refused like a value that is no list, so a layout that gives columns has at
  // least one.
  if (!list || list->empty()) wrong(n, key, tr("debe ser una lista de columnas, cada una { field = \"...\", ... }"));
  if (list->size() > kMaxLayoutColumns)
    wrong(n, key, trf("tiene {} columnas; a lo más {}", list->size(), kMaxLayoutColumns));
  for (const toml::node& e : *list) {
    const toml::table* t = e.as_table();
    if (!t) wrong(e, key, tr("debe ser una lista de columnas, cada una { field = \"...\", ... }"));
    const toml::node* field = t->get("field");
    if (!field) wrong(e, key, tr("necesita el field de cada columna"));
    const std::string name = text(*field, key + ".field");
    if (std::find(fields.begin(), fields.end(), name) == fields.end()) {
      std::string names;
      for (std::string_view f : fields) names += (names.empty() ? "" : ", ") + std::string(f);
      wrong(*field, key + ".field", trf("debe ser uno de {}", names));
    }
    // "field" gets no exception here, so `keys` must contain it or every column would be refused.
    for (auto&& [k, node] : *t)
      if (std::find(keys.begin(), keys.end(), std::string(k.str())) == keys.end())
        wrong(node, key + "." + std::string(k.str()), tr("no se conoce"));
    // Columns are handed over one by one, so those before a faulty one have already reached `each`
    // when the fault throws.
    each(*t, name);
  }
}

void LayoutReader::wrong_layout(const toml::table& common, const toml::table* own, const std::string& own_prefix,
                                const std::string& name, const std::string& problem) const {
  // The fault is placed at the bank's table if there is one, otherwise at the common table.
  // Cutting the last character drops the prefix's closing dot: "x.bank.011." is shown as
  // [x.bank.011].
  const toml::table& where = own ? *own : common;
  wrong(where, "[" + (own ? own_prefix.substr(0, own_prefix.size() - 1) : name) + "]", problem,
        N_("el formato de {} {}"));
}

toml::table parse_layout_file(const std::string& config_file) {
  try {
    return toml::parse_file(config_file);
  } catch (const toml::parse_error& e) {
    // A syntax error gets the same "file:line:column: " form that wrong() gives to a bad value.
    const toml::source_position at = e.source().begin;
    throw UsageError{config_file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                     std::string(e.description())};
  }
}

void layout_tables(
    const LayoutReader& rd, const toml::table& file, const std::string& name,
    const std::function<void(const toml::table& common)>& common,
    const std::function<void(const std::string& code, const toml::table& own, const std::string& prefix)>& each_bank) {
  const toml::node* node = file.get(name);
  // A missing section is no fault: neither callback runs, and the caller keeps what it had.
  if (!node) return;
  const toml::table* table = node->as_table();
  if (!table) rd.wrong(*node, name, tr("debe ser una tabla"));
  // The common table goes first, so a bank's table can build on the finished common values.
  common(*table);
  const toml::node* banks = table->get("bank");
  if (!banks) return;
  const toml::table* by_code = banks->as_table();
  if (!by_code) rd.wrong(*banks, name + ".bank", trf("debe tener una tabla por banco: [{}.bank.CÓDIGO]", name));
  for (auto&& [code, own] : *by_code) {
    const std::string prefix = name + ".bank." + std::string(code.str()) + ".";
    if (!own.as_table()) rd.wrong(own, prefix.substr(0, prefix.size() - 1), tr("debe ser una tabla"));
    each_bank(std::string(code.str()), *own.as_table(), prefix);
  }
}

}  // namespace pgw52::config
