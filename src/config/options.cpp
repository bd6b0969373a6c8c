/*
 * Turns the TOML configuration file and several command-line texts into checked values, throwing a
 * UsageError at the first mistake it finds. A Config parses its file once, in the constructor, and
 * keeps the tree in an Impl that its copies share. The getters look a key up with find and answer
 * nullopt when it is absent; a value of the wrong type goes to wrong, which puts the place in the
 * file before the message. The free functions below check order, font and output-name texts
 * without needing a Config.
 */
#include "config/options.hpp"
#include "platform/messages.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <toml++/toml.h>

#include "data/cp1252.hpp"
#include "data/decimal.hpp"
#include "data/fields.hpp"
#include "config/usage_text.hpp"

namespace pgw52::config {

// The parsed tree and the path it came from, which the messages quote. A Config made by default
// has no Impl at all, so code that starts from impl_ must allow for null.
struct Config::Impl {
  toml::table table;
  std::string path;
};

namespace {

// "FILE:LINE:COLUMN" of a place in the configuration file, for its messages.
std::string place(const std::string& path, const toml::source_position& at) {
  if (at.line == 0) return trf("archivo de configuración {}", path);
  return path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

// The dots of `key` separate tables, so "mail.outbox" is looked up as outbox inside mail. A name
// that itself holds a dot cannot be reached this way; the overload for a Path serves those. Null
// when the key is absent or no file was read.
const toml::node* find(const std::shared_ptr<Config::Impl>& impl, const std::string& key) {
  return impl ? impl->table.at_path(key).node() : nullptr;
}

// Takes one table step for each part and never splits a part, so {"calibration", "Caja 1.b",
// "offset_x"} finds a printer whose name has a dot. An empty key gives the root table.
const toml::node* find(const std::shared_ptr<Config::Impl>& impl, const Config::Path& key) {
  const toml::node* n = impl ? &impl->table : nullptr;
  for (const std::string& part : key) {
    // A missing part, or a value that is not a table with parts still to go, makes n null, and it
    // stays null through the remaining parts.
    const toml::table* t = n ? n->as_table() : nullptr;
    n = t ? t->get(part) : nullptr;
  }
  return n;
}

// A key as TOML writes it: its parts joined by dots, a part that is not a bare key in quotes.
std::string key_name(const Config::Path& key) {
  // For example {"calibration", "Caja 1", "offset_x"} becomes calibration."Caja 1".offset_x,
  // because the blank keeps the middle part from being a bare key.
  std::string out;
  for (const std::string& part : key) {
    const bool bare = !part.empty() && std::all_of(part.begin(), part.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '_' || c == '-';
    });
    out += (out.empty() ? "" : ".") + (bare ? part : "\"" + part + "\"");
  }
  return out;
}

// Splits at each dot: "calibration.*.offset_x" gives three parts and "db" gives one. What follows
// the last dot is a part too, even when it is empty.
Config::Path parts_of(const std::string& dotted) {
  Config::Path parts;
  std::size_t start = 0;
  for (std::size_t dot; (dot = dotted.find('.', start)) != std::string::npos; start = dot + 1)
    parts.push_back(dotted.substr(start, dot - start));
  parts.push_back(dotted.substr(start));
  return parts;
}

// Reads impl->path, so impl must not be null. The callers hold a node or a position taken from
// that same Impl, which guarantees it.
[[noreturn]] void wrong(const std::shared_ptr<Config::Impl>& impl, const toml::source_position& at,
                        const std::string& what) {
  throw UsageError{place(impl->path, at) + ": " + what};
}
[[noreturn]] void wrong(const std::shared_ptr<Config::Impl>& impl, const toml::node& n, const std::string& what) {
  wrong(impl, n.source().begin, what);
}

}  // namespace

// A parse error of toml++ is turned into a UsageError here, so callers have a single error type to
// catch. If it is thrown, no Config comes to exist.
Config::Config(const std::string& path) : impl_(std::make_shared<Impl>()) {
  impl_->path = path;
  try {
    impl_->table = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    throw UsageError{place(path, e.source().begin) + ": " + std::string(e.description())};
  }
}

std::optional<std::string> Config::text(const std::string& key) const {
  const toml::node* n = find(impl_, key);
  if (!n) return std::nullopt;
  if (auto s = n->value<std::string>()) return *s;
  wrong(impl_, *n, trf("la clave de configuración {} debe ser un texto", key));
}

// Tests the type instead of asking for value<long long>(), which in toml++ also converts some
// other types: 30.0 is refused here, not read as 30.
std::optional<long long> Config::number(const std::string& key) const {
  const toml::node* n = find(impl_, key);
  if (!n) return std::nullopt;
  if (n->is_integer()) return n->as_integer()->get();
  wrong(impl_, *n, trf("la clave de configuración {} debe ser un número entero", key));
}

std::optional<bool> Config::flag(const std::string& key) const {
  const toml::node* n = find(impl_, key);
  if (!n) return std::nullopt;
  if (n->is_boolean()) return n->as_boolean()->get();
  wrong(impl_, *n, trf("la clave de configuración {} debe ser true o false", key));
}

// An empty list in the file gives an empty vector, which differs from nullopt for a key that is
// absent. A single text outside brackets is refused.
std::optional<std::vector<std::string>> Config::list(const std::string& key) const {
  const toml::node* n = find(impl_, key);
  if (!n) return std::nullopt;
  const toml::array* a = n->as_array();
  if (!a) wrong(impl_, *n, trf("la clave de configuración {} debe ser una lista de textos", key));
  std::vector<std::string> out;
  for (const toml::node& e : *a) {
    auto s = e.value<std::string>();
    // The message points at the entry that is not a text, not at the start of the list.
    if (!s) wrong(impl_, e, trf("la clave de configuración {} debe ser una lista de textos", key));
    out.push_back(*s);
  }
  return out;
}

// An absent table gives no names, but a key that exists with another type is an error. The names
// come in the order toml++ keeps a table, sorted by key, not in the order of the file.
std::vector<std::string> Config::names_in(const Path& table) const {
  const toml::node* n = find(impl_, table);
  if (!n) return {};
  const toml::table* t = n->as_table();
  if (!t) wrong(impl_, *n, trf("la clave de configuración {} debe ser una tabla", key_name(table)));
  std::vector<std::string> names;
  for (auto&& [key, value] : *t) names.emplace_back(key.str());
  return names;
}

std::optional<long long> Config::number(const Path& key) const {
  const toml::node* n = find(impl_, key);
  if (!n) return std::nullopt;
  if (n->is_integer()) return n->as_integer()->get();
  wrong(impl_, *n, trf("la clave de configuración {} debe ser un número entero", key_name(key)));
}

// TOML gives 1 and 1.0 different types, so both are accepted: `scale_x = 1` yields 1.0.
std::optional<double> Config::real(const Path& key) const {
  const toml::node* n = find(impl_, key);
  if (!n) return std::nullopt;
  if (n->is_integer()) return double(n->as_integer()->get());
  if (n->is_floating_point()) return n->as_floating_point()->get();
  wrong(impl_, *n, trf("la clave de configuración {} debe ser un número", key_name(key)));
}

// Lets a caller refuse a value for reasons only it knows, such as a range. When the key is not in
// the file, or there is no file, there is no place to name and the message goes out without one;
// that test also keeps a null impl_ away from wrong.
void Config::reject(const Path& key, const std::string& why) const {
  const toml::node* n = find(impl_, key);
  const std::string what = trf("la clave de configuración {} {}", key_name(key), why);
  if (!n) throw UsageError{what};
  wrong(impl_, *n, what);
}

void Config::reject(const std::string& key, const std::string& why) const {
  const toml::node* n = find(impl_, key);
  const std::string what = trf("la clave de configuración {} {}", key, why);
  if (!n) throw UsageError{what};
  wrong(impl_, *n, what);
}

// An absent key passes as nullopt, and the comparison is exact, so "SMTP" is not "smtp". The
// message joins the choices, as in "outbox o smtp". No return is needed at the end, as reject does
// not come back.
std::optional<std::string> Config::word(const std::string& key, const std::vector<std::string>& allowed) const {
  auto v = text(key);
  if (!v || std::find(allowed.begin(), allowed.end(), *v) != allowed.end()) return v;
  std::string words;
  for (const std::string& w : allowed) words += (words.empty() ? "" : tr(" o ")) + w;
  reject(key, trf("debe ser {}", words));
}

// Patterns for require_known_keys, matched part by part. A new configuration key has to be added
// here as well as read, or a file that uses it is refused when checked against this list.
const std::vector<std::string> kConfigKeys = {"db",
                                              "orders",
                                              "mode",
                                              "user",
                                              "application",
                                              "company",
                                              "tmpfile",
                                              "destination",
                                              "copies",
                                              "printer",
                                              "genprint",
                                              "landscape",
                                              "font",
                                              "print",
                                              "mail.transport",
                                              "mail.outbox",
                                              "mail.smtp_url",
                                              "mail.smtp_user",
                                              "mail.smtp_password_file",
                                              "mail.timeout",
                                              "calibration.*.offset_x",
                                              "calibration.*.offset_y",
                                              "calibration.*.scale_x",
                                              "calibration.*.scale_y",
                                              "register.stale_days"};

// Writes only the fields whose key is present, so what `mail` held before stays as the default.
// When a flag gave the outbox or the URL, the file's key is not read at all, not even for its
// type.
void read_mail_config(const Config& cfg, MailSettings& mail, bool outbox_given, bool smtp_given) {
  if (auto v = cfg.word("mail.transport", {"outbox", "smtp"})) mail.transport = *v;
  if (!outbox_given)
    if (auto v = cfg.text("mail.outbox")) mail.outbox = *v;
  if (!smtp_given)
    if (auto v = cfg.text("mail.smtp_url")) mail.smtp_url = *v;
  if (auto v = cfg.text("mail.smtp_user")) mail.smtp_user = *v;
  if (auto v = cfg.text("mail.smtp_password_file")) mail.smtp_password_file = *v;
  if (auto v = cfg.number("mail.timeout")) {
    // The range is checked before the conversion to long, which has 32 bits on some platforms;
    // both 1 and 3600 are allowed.
    if (*v < 1 || *v > 3600) cfg.reject("mail.timeout", tr("debe ir de 1 a 3600 segundos"));
    mail.timeout_seconds = long(*v);
  }
}

namespace {
// Goes down through the tables and records every value that is not a table, arrays included, under
// its full path. The position kept is that of the key, since an unknown name is the mistake to
// show.
void collect_keys(const toml::table& table, const Config::Path& prefix,
                  std::vector<std::pair<Config::Path, toml::source_position>>& out) {
  for (auto&& [key, node] : table) {
    Config::Path name = prefix;
    name.emplace_back(key.str());
    if (const toml::table* inner = node.as_table())
      collect_keys(*inner, name, out);
    else
      out.emplace_back(std::move(name), key.source().begin);
  }
}

// A "*" covers exactly one whole part, whatever it holds, so "calibration.*.offset_x" matches a
// printer named "Caja 1.b" but not a path of four parts.
bool matches(const Config::Path& key, const Config::Path& pattern) {
  if (key.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (pattern[i] != "*" && pattern[i] != key[i]) return false;
  return true;
}
}  // namespace

// Stops at the first key that no pattern matches. Without a file there is nothing to check.
void Config::require_known_keys(const std::vector<std::string>& known) const {
  if (!impl_) return;
  std::vector<Path> patterns;
  for (const std::string& k : known) patterns.push_back(parts_of(k));
  std::vector<std::pair<Path, toml::source_position>> keys;
  collect_keys(impl_->table, {}, keys);
  for (const auto& key : keys) {
    const Path& k = key.first;
    const toml::source_position& at = key.second;
    // The layouts, checked whole by `pgw52 positive-pay` and `pgw52 paid-import`.
    if (!k.empty() && (k.front() == "positive_pay" || k.front() == "paid_items")) continue;
    if (std::none_of(patterns.begin(), patterns.end(), [&](const Path& p) { return matches(k, p); }))
      wrong(impl_, at, trf("la clave de configuración {} no se conoce", key_name(k)));
  }
}

// Splits at the first colon, so "A:1:2" gives kind "A" and number "1:2". Both outputs are assigned
// before the checks, so after a throw they may hold refused text.
void parse_order(const std::string& text, std::string& kind, std::string& cns) {
  const std::string bad = trf("orden mal formada {}: ", quoted_input(text));
  const auto colon = text.find(':');
  if (colon == std::string::npos) throw UsageError{bad + tr("se esperaba TIPO:CNS")};
  bool lossless = true;
  kind = to_cp1252(text.substr(0, colon), &lossless);
  cns = to_cp1252(text.substr(colon + 1), &lossless);
  if (!lossless) throw UsageError{bad + tr("un carácter que los registros de la base de datos no pueden guardar")};
  if (clip(cns).empty()) throw UsageError{bad + tr("el consecutivo está vacío")};
  // The lengths are measured after conversion to Windows-1252, where a character is one byte: "ñ"
  // counts as 1, not as its 2 bytes in UTF-8. Exactly 187 still passes.
  if (cns.size() > 187) throw UsageError{bad + tr("el consecutivo pasa de 187 caracteres")};
  if (kind.size() > 20) throw UsageError{bad + tr("el tipo pasa de 20 caracteres")};
  // The unsigned type matters: where char is signed, "ñ" (0xF1) would be negative and taken for a
  // control character.
  for (unsigned char c : kind + cns)
    if (c < 32) throw UsageError{bad + tr("carácter de control")};
}

// Returns the lines as they stand, without checking their KIND:CNS form, which is what parse_order
// does.
std::vector<std::string> read_orders_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError{trf("no se puede leer el archivo de órdenes {}", path)};
  std::vector<std::string> orders;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    // A file saved by an editor that marks UTF-8 starts with the byte-order mark.
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    // The file is opened in binary, so a line ended by CR and LF still has its CR here. Removing
    // it first lets a blank line of such a file count as empty and be skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    orders.push_back(line);
  }
  return orders;
}

// Expects four parts, as in "Courier,10,0,0". The size must be at least 1, while color and style
// may be negative.
FontChoice parse_font(const std::string& text) {
  FontChoice f;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // At the last part comma is npos and the count is huge; substr cuts it at the end of the text.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Plain decimal, as every number of the command line: "010" is ten.
  auto whole = [&](const std::string& s, long& out, Int64 least) {
    const auto n = parse_decimal(s, {least, std::numeric_limits<Long>::max()});
    if (n) out = long(*n);
    return n.has_value();
  };
  constexpr Int64 kAny = std::numeric_limits<Long>::min();
  // The count is tested first because the tests after it index up to parts[3].
  if (parts.size() != 4 || parts[0].empty() || !whole(parts[1], f.size, 1) || !whole(parts[2], f.color, kAny) ||
      !whole(parts[3], f.style, kAny))
    throw UsageError{trf("--font mal formada {}: se esperaba LETRA,TAMAÑO,COLOR,ESTILO", quoted_input(text))};
  f.face = parts[0];
  return f;
}

// The limits apply to the whole text given, folder included, not only to the last name in it.
void check_tmpfile(const std::string& tmpfile) {
  bool lossless = true;
  const std::string base = to_cp1252(tmpfile, &lossless);
  // The name is used on the file system exactly as given; KVT:TMPFILE holds
  // its Windows-1252 copy, which must give back the very same name.
  if (!lossless || base.empty() || to_utf8(base) != tmpfile)
    throw UsageError{trf("--tmpfile {} no es un nombre de archivo que se pueda usar", quoted_input(tmpfile))};
  if (base.size() > 60) throw UsageError{trf("--tmpfile pasa de 60 caracteres: {}", quoted_input(tmpfile))};
  if (base.back() == ' ') throw UsageError{tr("--tmpfile no debe terminar en blanco")};
  std::filesystem::path folder = std::filesystem::path(tmpfile).parent_path();
  // A bare name such as "cheques" has no parent path, and the current folder stands in for it.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  // Whether it takes files is the run's check of its destination.
  if (!std::filesystem::is_directory(folder, ec))
    throw UsageError{trf("no existe la carpeta de salida: {}", quoted_input(folder.string()))};
}

}  // namespace pgw52::config
