/*
 * Builds the layout for reading one bank's paid-items file from the configuration.
 * paid_items_layout hands merged to bank_layout, which calls it for the common table alone and
 * once more for each bank's table. Each call starts from the default layout, lets Reader::apply
 * write the common keys and then the bank's own over them, and checks the result as a whole.
 */
#include "config/paid_items_config.hpp"

#include <algorithm>

#include "config/layout_reader.hpp"
#include "platform/messages.hpp"
#include "register/positive_pay.hpp"

namespace pgw52::config {

// Reader::apply treats a key without a branch of its own as decimal_point, so a name added here
// needs a branch there too.
const std::vector<std::string> kPaidItemsKeys = {"format",       "delimiter",     "quote",        "encoding",
                                                 "header_lines", "trailer_lines", "column_names", "columns",
                                                 "date_format",  "decimal_point"};
const std::vector<std::string> kPaidItemsColumnKeys = {"field", "name", "position", "start", "width"};

namespace {

constexpr long long kMaxPlace = 10000, kMaxLines = 1000;

class Reader : public LayoutReader {
 public:
  using LayoutReader::LayoutReader;

  // Writes only the fields whose keys `t` holds, which is what lets a second call lay a bank's
  // table over the common one. `prefix` completes the key names for the messages and tells
  // layout_key which table is being read.
  void apply(const toml::table& t, const std::string& prefix, PaidItemsLayout& layout) const {
    for (auto&& [k, node] : t) {
      const std::string name(k.str()), key = prefix + name;
      if (!layout_key(node, name, prefix, "paid_items.", kPaidItemsKeys)) continue;
      if (name == "format") {
        layout.fixed = word(node, key, {"delimited", "fixed"}) == "fixed";
      } else if (name == "delimiter") {
        layout.delimiter = character(node, key, false)[0];
      } else if (name == "quote") {
        const std::string q = text(node, key);
        // The size counts bytes, so a character such as "ñ", two bytes in UTF-8, is refused, as
        // are control characters.
        if (q.size() > 1 || (q.size() == 1 && (q[0] < ' ' || q[0] == 0x7F)))
          wrong(node, key, tr("debe ser un carácter simple o nada"));
        // A zero character stands for no quote character.
        layout.quote = q.empty() ? '\0' : q[0];
      } else if (name == "encoding") {
        layout.windows_1252 = word(node, key, {"utf-8", "windows-1252"}) == "windows-1252";
      } else if (name == "header_lines" || name == "trailer_lines") {
        (name == "header_lines" ? layout.header_lines : layout.trailer_lines) =
            std::size_t(whole(node, key, 0, kMaxLines));
      } else if (name == "column_names") {
        layout.column_names = boolean(node, key);
      } else if (name == "columns") {
        // The list is replaced whole: a bank that gives `columns` keeps none of the common table's
        // columns.
        layout.columns = columns(node, key);
      } else if (name == "date_format") {
        layout.date_format = text(node, key);
        if (const std::string p = date_format_problem(layout.date_format); !p.empty()) wrong(node, key, p);
      } else {  // decimal_point
        layout.decimal_point = character(node, key, true);
      }
    }
  }

 private:
  std::vector<PaidColumn> columns(const toml::node& n, const std::string& key) const {
    std::vector<PaidColumn> out;
    each_column(n, key, paid_field_names(), kPaidItemsColumnKeys, [&](const toml::table& t, const std::string& field) {
      PaidColumn c;
      // Dereferenced without a test: each_column passes on only names from paid_field_names, and
      // paid_field must know each of those.
      c.field = *paid_field(field);
      // The field's own name holds unless the entry has a `name`; the numbers left out keep the
      // defaults of PaidColumn.
      c.name = paid_field_name(c.field);
      for (auto&& [k, node] : t) {
        const std::string name(k.str()), sub = key + "." + name;
        if (name == "name") c.name = text(node, sub);
        if (name == "position") c.position = std::size_t(whole(node, sub, 1, kMaxPlace));
        if (name == "start") c.start = std::size_t(whole(node, sub, 1, kMaxPlace));
        if (name == "width") c.width = std::size_t(whole(node, sub, 1, kMaxPlace));
      }
      out.push_back(c);
    });
    return out;
  }
};

// With header_lines 1 in the common table and 0 in a bank's, that bank gets 0 and the others 1.
PaidItemsLayout merged(const Reader& rd, const toml::table& common, const toml::table* own,
                       const std::string& own_prefix) {
  PaidItemsLayout layout = default_paid_items_layout();
  rd.apply(common, "paid_items.", layout);
  if (own) rd.apply(*own, own_prefix, layout);
  // A fixed-width file names no columns.
  if (layout.fixed) layout.column_names = false;
  // Checked after both tables are in, as keys that are valid singly may clash together. The common
  // table is also merged alone, so it must hold together without any bank's help.
  if (const std::string p = paid_layout_problem(layout); !p.empty())
    rd.wrong_layout(common, own, own_prefix, "paid_items", p);
  return layout;
}

}  // namespace

// The template arguments are written out because they cannot be deduced from a plain function
// passed where a std::function is expected.
PaidItemsLayout paid_items_layout(const std::string& config_file, const std::string& bank) {
  return bank_layout<PaidItemsLayout, Reader>(config_file, "paid_items", bank, default_paid_items_layout(), merged);
}

}  // namespace pgw52::config
