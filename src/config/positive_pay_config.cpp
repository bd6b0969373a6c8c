#include "config/positive_pay_config.hpp"
#include "platform/messages.hpp"

#include <algorithm>
#include <toml++/toml.h>

#include "config/options.hpp"

namespace pgw52::config {

const std::vector<std::string> kPositivePayKeys = {
    "format",      "delimiter",     "quote",         "line_end",    "encoding", "column_names", "columns",
    "date_format", "decimal_point", "status_issued", "status_void", "header",   "trailer"};
const std::vector<std::string> kPositivePayColumnKeys = {"field", "name", "width", "align", "pad", "value"};

namespace {

// A line of the file, a column's width and every text of the layout stay
// within this many characters, and a layout within this many columns: a bank
// file is read by people and programs with lines of a few hundred.
constexpr long long kMaxWidth = 1000;
constexpr std::size_t kMaxColumns = 100;

std::size_t characters(const std::string& utf8) {
  return std::size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A header or trailer whose fields ask for more room than a line has (a
// width in "{count:>5000}", or one taken from a value in "{count:{total}}").
bool asks_too_wide(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '{') continue;
    if (i + 1 < line.size() && line[i + 1] == '{') {
      ++i;
      continue;
    }
    const std::size_t end = line.find('}', i);
    const std::string field = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    if (field.find('{') != std::string::npos) return true;
    for (std::size_t d = 0; d < field.size();) {
      if (field[d] < '0' || field[d] > '9') {
        ++d;
        continue;
      }
      std::size_t e = d;
      while (e < field.size() && field[e] >= '0' && field[e] <= '9') ++e;
      if (e - d > 4 || std::stol(field.substr(d, e - d)) > kMaxWidth) return true;
      d = e;
    }
    if (end == std::string::npos) break;
    i = end;
  }
  return false;
}

class Reader {
 public:
  explicit Reader(std::string path) : path_(std::move(path)) {}

  // `what` says what is wrong, of `key` ({0}) and `why` ({1}).
  [[noreturn]] void wrong(const toml::node& n, const std::string& key, const std::string& why,
                          const char* what = N_("la clave de configuración {} {}")) const {
    const toml::source_position at = n.source().begin;
    throw UsageError{(at.line ? path_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column)
                              : trf("archivo de configuración {}", path_)) +
                     ": " + trf(what, key, why)};
  }

  std::string text(const toml::node& n, const std::string& key) const {
    auto s = n.value<std::string>();
    if (!s) wrong(n, key, tr("debe ser un texto"));
    if (characters(*s) > std::size_t(kMaxWidth)) wrong(n, key, trf("debe tener a lo más {} caracteres", kMaxWidth));
    return *s;
  }

  std::string word(const toml::node& n, const std::string& key, const std::vector<std::string>& allowed) const {
    const std::string v = text(n, key);
    if (std::find(allowed.begin(), allowed.end(), v) != allowed.end()) return v;
    std::string words;
    for (const std::string& w : allowed) words += (words.empty() ? "\"" : tr(" o ") + std::string("\"")) + w + "\"";
    wrong(n, key, trf("debe ser {}", words));
  }

  // A text of exactly one character, or also none when `may_be_empty`.
  std::string character(const toml::node& n, const std::string& key, bool may_be_empty) const {
    const std::string v = text(n, key);
    if (v.size() == 1 && v[0] >= ' ' && v[0] != '"' && v[0] != 0x7F) return v;
    if (v.empty() && may_be_empty) return v;
    wrong(n, key, may_be_empty ? tr("debe ser un carácter simple o nada") : tr("debe ser un carácter simple"));
  }

  void apply(const toml::table& t, const std::string& prefix, PositivePayLayout& layout, bool& names_given) const {
    for (auto&& [k, node] : t) {
      const std::string name(k.str()), key = prefix + name;
      if (name == "bank" && prefix == "positive_pay.") continue;  // the banks' own tables
      if (std::find(kPositivePayKeys.begin(), kPositivePayKeys.end(), name) == kPositivePayKeys.end())
        wrong(node, key, tr("no se conoce"));
      if (name == "format") {
        layout.fixed = word(node, key, {"delimited", "fixed"}) == "fixed";
      } else if (name == "delimiter") {
        layout.delimiter = character(node, key, false)[0];
      } else if (name == "quote") {
        layout.quote_always = word(node, key, {"as-needed", "always"}) == "always";
      } else if (name == "line_end") {
        layout.line_end = word(node, key, {"crlf", "lf"}) == "crlf" ? "\r\n" : "\n";
      } else if (name == "encoding") {
        layout.windows_1252 = word(node, key, {"utf-8", "windows-1252"}) == "windows-1252";
      } else if (name == "column_names") {
        if (!node.is_boolean()) wrong(node, key, tr("debe ser true o false"));
        layout.column_names = node.as_boolean()->get();
        names_given = true;
      } else if (name == "columns") {
        layout.columns = columns(node, key);
      } else if (name == "date_format") {
        layout.date_format = text(node, key);
        if (const std::string p = date_format_problem(layout.date_format); !p.empty()) wrong(node, key, p);
      } else if (name == "decimal_point") {
        layout.decimal_point = character(node, key, true);
      } else if (name == "status_issued" || name == "status_void") {
        (name == "status_issued" ? layout.status_issued : layout.status_void) = text(node, key);
      } else {  // header, trailer
        const std::string line = text(node, key);
        if (asks_too_wide(line)) wrong(node, key, trf("pide un ancho de más de {} caracteres", kMaxWidth));
        if (const std::string p = line_template_problem(line); !p.empty()) wrong(node, key, p);
        (name == "header" ? layout.header : layout.trailer) = line;
      }
    }
  }

 private:
  std::vector<PayColumn> columns(const toml::node& n, const std::string& key) const {
    const toml::array* list = n.as_array();
    if (!list || list->empty()) wrong(n, key, tr("debe ser una lista de columnas, cada una { field = \"...\", ... }"));
    if (list->size() > kMaxColumns) wrong(n, key, trf("tiene {} columnas; a lo más {}", list->size(), kMaxColumns));
    std::vector<PayColumn> out;
    std::size_t line_width = 0;
    for (const toml::node& e : *list) {
      const toml::table* t = e.as_table();
      if (!t) wrong(e, key, tr("debe ser una lista de columnas, cada una { field = \"...\", ... }"));
      const toml::node* field = t->get("field");
      if (!field) wrong(e, key, tr("necesita el field de cada columna"));
      PayColumn c;
      const auto f = pay_field(text(*field, key + ".field"));
      if (!f) {
        std::string names;
        for (std::string_view each : pay_field_names()) names += (names.empty() ? "" : ", ") + std::string(each);
        wrong(*field, key + ".field", trf("debe ser uno de {}", names));
      }
      c.field = *f;
      c.name = pay_field_name(c.field);
      c.right = c.field == PayField::Amount || c.field == PayField::ChequeNumber;
      for (auto&& [k, node] : *t) {
        const std::string name(k.str()), sub = key + "." + name;
        if (std::find(kPositivePayColumnKeys.begin(), kPositivePayColumnKeys.end(), name) ==
            kPositivePayColumnKeys.end())
          wrong(node, sub, tr("no se conoce"));
        if (name == "name") c.name = text(node, sub);
        if (name == "align") c.right = word(node, sub, {"left", "right"}) == "right";
        if (name == "pad") c.pad = character(node, sub, false)[0];
        if (name == "value") {
          if (c.field != PayField::Text) wrong(node, sub, tr("va solo en una columna de field \"text\""));
          c.value = text(node, sub);
        }
        if (name == "width") {
          if (!node.is_integer() || node.as_integer()->get() < 1 || node.as_integer()->get() > kMaxWidth)
            wrong(node, sub, trf("debe ser un número entero de 1 a {}", kMaxWidth));
          c.width = std::size_t(node.as_integer()->get());
        }
      }
      line_width += c.width;
      if (line_width > std::size_t(kMaxWidth)) wrong(e, key, trf("pide líneas de más de {} caracteres", kMaxWidth));
      out.push_back(c);
    }
    return out;
  }

  std::string path_;
};

// One bank's layout: the common table, then the bank's own; checked whole.
PositivePayLayout merged(const Reader& rd, const toml::table& common, const toml::table* own,
                         const std::string& own_prefix) {
  PositivePayLayout layout = default_positive_pay_layout();
  bool names_given = false;
  rd.apply(common, "positive_pay.", layout, names_given);
  if (own) rd.apply(*own, own_prefix, layout, names_given);
  if (!names_given) layout.column_names = !layout.fixed;
  if (const std::string p = layout_problem(layout); !p.empty()) {
    const toml::table& where = own ? *own : common;
    rd.wrong(where, "[" + (own ? own_prefix.substr(0, own_prefix.size() - 1) : std::string("positive_pay")) + "]", p,
             N_("el formato de {} {}"));
  }
  return layout;
}

}  // namespace

PositivePayLayout positive_pay_layout(const std::string& config_file, const std::string& bank) {
  if (config_file.empty()) return default_positive_pay_layout();
  toml::table file;
  try {
    file = toml::parse_file(config_file);
  } catch (const toml::parse_error& e) {
    const toml::source_position at = e.source().begin;
    throw UsageError{config_file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                     std::string(e.description())};
  }
  const toml::node* node = file.get("positive_pay");
  if (!node) return default_positive_pay_layout();
  const Reader rd(config_file);
  const toml::table* common = node->as_table();
  if (!common) rd.wrong(*node, "positive_pay", tr("debe ser una tabla"));
  PositivePayLayout chosen = merged(rd, *common, nullptr, "");
  if (const toml::node* banks = common->get("bank")) {
    const toml::table* by_code = banks->as_table();
    if (!by_code)
      rd.wrong(*banks, "positive_pay.bank", tr("debe tener una tabla por banco: [positive_pay.bank.CÓDIGO]"));
    for (auto&& [code, own] : *by_code) {
      const std::string prefix = "positive_pay.bank." + std::string(code.str()) + ".";
      if (!own.as_table()) rd.wrong(own, prefix.substr(0, prefix.size() - 1), tr("debe ser una tabla"));
      PositivePayLayout layout = merged(rd, *common, own.as_table(), prefix);
      if (std::string(code.str()) == bank) chosen = layout;
    }
  }
  return chosen;
}

}  // namespace pgw52::config
