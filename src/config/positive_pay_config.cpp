/*
 * Builds the layout of one bank's positive-pay export from the configuration. bank_layout calls
 * merged for the common table alone and for each bank's table; merged lays the keys over the
 * default layout through Reader::apply, settles whether column names are written, and checks the
 * whole. Widths are bounded while reading, both the sum of the columns and the numbers inside
 * header and trailer templates.
 */
#include "config/positive_pay_config.hpp"
#include "platform/messages.hpp"

#include <algorithm>
#include <toml++/toml.h>

#include "config/layout_reader.hpp"
#include "config/options.hpp"

namespace pgw52::config {

// The last branch of Reader::apply takes what is left as header or trailer, so a name added here
// needs its own branch before that one.
const std::vector<std::string> kPositivePayKeys = {
    "format",      "delimiter",     "quote",         "line_end",    "encoding", "column_names", "columns",
    "date_format", "decimal_point", "status_issued", "status_void", "header",   "trailer"};
const std::vector<std::string> kPositivePayColumnKeys = {"field", "name", "width", "align", "pad", "value"};

namespace {

constexpr long long kMaxWidth = kMaxLayoutWidth;

// A header or trailer whose fields ask for more room than a line has (a
// width in "{count:>5000}", or one taken from a value in "{count:{total}}").
bool asks_too_wide(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '{') continue;
    // A doubled brace is a literal one and opens no field, so both characters are skipped.
    if (i + 1 < line.size() && line[i + 1] == '{') {
      ++i;
      continue;
    }
    const std::size_t end = line.find('}', i);
    const std::string field = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    // A brace inside the field means the width comes from a value and cannot be known here. In
    // "{count:{total}}" the first closing brace ends the field, leaving "count:{total", which is
    // refused.
    if (field.find('{') != std::string::npos) return true;
    for (std::size_t d = 0; d < field.size();) {
      if (field[d] < '0' || field[d] > '9') {
        ++d;
        continue;
      }
      std::size_t e = d;
      while (e < field.size() && field[e] >= '0' && field[e] <= '9') ++e;
      // Every run of digits in the field is held to the limit: 1000 passes and 5000 does not.
      // Testing the length first keeps std::stol from a number too big for it, and also refuses
      // five digits with leading zeros, such as "00010".
      if (e - d > 4 || std::stol(field.substr(d, e - d)) > kMaxWidth) return true;
      d = e;
    }
    // With no closing brace the field ran to the end of the line, so everything has been looked
    // at.
    if (end == std::string::npos) break;
    i = end;
  }
  return false;
}

class Reader : public LayoutReader {
 public:
  using LayoutReader::LayoutReader;

  // Overwrites only what `t` mentions. `names_given` is set and never cleared, so after both calls
  // it tells whether either table gave column_names.
  void apply(const toml::table& t, const std::string& prefix, PositivePayLayout& layout, bool& names_given) const {
    for (auto&& [k, node] : t) {
      const std::string name(k.str()), key = prefix + name;
      if (!layout_key(node, name, prefix, "positive_pay.", kPositivePayKeys)) continue;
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
        layout.column_names = boolean(node, key);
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
        // Comes before line_template_problem, so that function is not handed a template asking for
        // an excessive width.
        if (asks_too_wide(line)) wrong(node, key, trf("pide un ancho de más de {} caracteres", kMaxWidth));
        if (const std::string p = line_template_problem(line); !p.empty()) wrong(node, key, p);
        (name == "header" ? layout.header : layout.trailer) = line;
      }
    }
  }

 private:
  // Makes the columns in the order of the list, adding up their widths on the way. The result
  // replaces any columns set earlier, so a bank's list does not extend the common one.
  std::vector<PayColumn> columns(const toml::node& n, const std::string& key) const {
    std::vector<PayColumn> out;
    std::size_t line_width = 0;
    each_column(n, key, pay_field_names(), kPositivePayColumnKeys, [&](const toml::table& t, const std::string& field) {
      PayColumn c;
      c.field = *pay_field(field);
      c.name = pay_field_name(c.field);
      // Amounts and cheque numbers go to the right by default, the rest to the left; an `align`
      // key overrides this.
      c.right = c.field == PayField::Amount || c.field == PayField::ChequeNumber;
      for (auto&& [k, node] : t) {
        const std::string name(k.str()), sub = key + "." + name;
        if (name == "name") c.name = text(node, sub);
        if (name == "align") c.right = word(node, sub, {"left", "right"}) == "right";
        if (name == "pad") c.pad = character(node, sub, false)[0];
        if (name == "value") {
          // The field was set before this loop, so the test does not depend on where `value`
          // stands among the keys.
          if (c.field != PayField::Text) wrong(node, sub, tr("va solo en una columna de field \"text\""));
          c.value = text(node, sub);
        }
        if (name == "width") c.width = std::size_t(whole(node, sub, 1, kMaxWidth));
      }
      // Columns of 600 and 500 make 1100, and the second entry is the one reported. Stopping at
      // the first excess also keeps the sum small.
      line_width += c.width;
      if (line_width > std::size_t(kMaxWidth)) wrong(t, key, trf("pide líneas de más de {} caracteres", kMaxWidth));
      out.push_back(c);
    });
    return out;
  }
};

// One bank's layout: the common table, then the bank's own; checked whole.
PositivePayLayout merged(const Reader& rd, const toml::table& common, const toml::table* own,
                         const std::string& own_prefix) {
  PositivePayLayout layout = default_positive_pay_layout();
  bool names_given = false;
  rd.apply(common, "positive_pay.", layout, names_given);
  if (own) rd.apply(*own, own_prefix, layout, names_given);
  // Decided only after both tables, because a bank may change the format: a delimited file gets a
  // line of names and a fixed one does not, unless column_names was given.
  if (!names_given) layout.column_names = !layout.fixed;
  // When the merged keys clash, wrong_layout tells it at the bank's table if there is one, else at
  // the common table.
  if (const std::string p = layout_problem(layout); !p.empty())
    rd.wrong_layout(common, own, own_prefix, "positive_pay", p);
  return layout;
}

}  // namespace

// A bank without a table of its own gets the common layout; with no file or no positive_pay table
// the default one is returned.
PositivePayLayout positive_pay_layout(const std::string& config_file, const std::string& bank) {
  return bank_layout<PositivePayLayout, Reader>(config_file, "positive_pay", bank, default_positive_pay_layout(),
                                                merged);
}

}  // namespace pgw52::config
