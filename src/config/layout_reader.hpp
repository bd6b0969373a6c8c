// What the file layouts of the configuration share (the positive-pay export
// and the paid-items import): a table for every bank, [NAME], and a table
// [NAME.bank.CODE] for what differs for bank CODE, each key checked with the
// file, line and column of a mistake.
#pragma once

#include <functional>
#include <string>
#include <toml++/toml.h>
#include <vector>

#include "config/options.hpp"

namespace pgw52::config {

// A line of a bank's file, a column's width and every text of a layout stay
// within this many characters, and a layout within this many columns: a bank
// file is read by people and programs with lines of a few hundred.
inline constexpr long long kMaxLayoutWidth = 1000;
inline constexpr std::size_t kMaxLayoutColumns = 100;

class LayoutReader {
 public:
  explicit LayoutReader(std::string path) : path_(std::move(path)) {}

  // Throws UsageError "FILE:LINE:COLUMN: ..."; `what` says what is wrong, of `key` ({0}) and `why` ({1}).
  [[noreturn]] void wrong(const toml::node& n, const std::string& key, const std::string& why,
                          const char* what = nullptr) const;
  std::string text(const toml::node& n, const std::string& key) const;
  // A text that must be one of `allowed`.
  std::string word(const toml::node& n, const std::string& key, const std::vector<std::string>& allowed) const;
  // A text of exactly one character, or also none when `may_be_empty`.
  std::string character(const toml::node& n, const std::string& key, bool may_be_empty) const;
  // A whole number from `low` to `high`.
  long long whole(const toml::node& n, const std::string& key, long long low, long long high) const;
  bool boolean(const toml::node& n, const std::string& key) const;
  // Whether `name`, a key of a layout table at `prefix`, is one of the
  // layout's own: false for the banks' own tables in the section's top table
  // (`section`, read apart); a key not among `keys` is wrong.
  bool layout_key(const toml::node& n, const std::string& name, const std::string& prefix, const std::string& section,
                  const std::vector<std::string>& keys) const;
  // A merged layout of table `name` that does not hold together (`problem`,
  // not empty), told at the bank's own table when there is one, else the common one.
  [[noreturn]] void wrong_layout(const toml::table& common, const toml::table* own, const std::string& own_prefix,
                                 const std::string& name, const std::string& problem) const;
  // Each entry of the list `columns` at `n`, a table, with the name of its
  // field (one of `fields`), every key of it checked to be one of `keys`.
  void each_column(const toml::node& n, const std::string& key, const std::vector<std::string_view>& fields,
                   const std::vector<std::string>& keys,
                   const std::function<void(const toml::table& column, const std::string& field)>& each) const;

 private:
  std::string path_;
};

// The layout of bank `bank` from table `name` of the configuration file:
// `merge(reader, common, own, own_prefix)` makes one bank's layout from the
// common table and the bank's own (none for the common layout alone), and
// checks it. Every bank's table is merged, so that a mistake anywhere is told.
// With no file or no table, `fallback`. `Reader` is a LayoutReader with the
// layout's own keys.
template <class Layout, class Reader>
Layout bank_layout(const std::string& config_file, const std::string& name, const std::string& bank,
                   const Layout& fallback,
                   const std::function<Layout(const Reader&, const toml::table& common, const toml::table* own,
                                              const std::string& own_prefix)>& merge);

// The parsed file; a mistake throws UsageError "FILE:LINE:COLUMN: ...".
toml::table parse_layout_file(const std::string& config_file);
// The common table and the banks' tables of `name`, checked to be tables.
void layout_tables(
    const LayoutReader& rd, const toml::table& file, const std::string& name,
    const std::function<void(const toml::table& common)>& common,
    const std::function<void(const std::string& code, const toml::table& own, const std::string& prefix)>& each_bank);

template <class Layout, class Reader>
Layout bank_layout(const std::string& config_file, const std::string& name, const std::string& bank,
                   const Layout& fallback,
                   const std::function<Layout(const Reader&, const toml::table& common, const toml::table* own,
                                              const std::string& own_prefix)>& merge) {
  if (config_file.empty()) return fallback;
  const toml::table file = parse_layout_file(config_file);
  const Reader rd(config_file);
  Layout chosen = fallback;
  const toml::table* common_table = nullptr;
  layout_tables(
      rd, file, name,
      [&](const toml::table& common) {
        common_table = &common;
        chosen = merge(rd, common, nullptr, "");
      },
      [&](const std::string& code, const toml::table& own, const std::string& prefix) {
        Layout layout = merge(rd, *common_table, &own, prefix);
        if (code == bank) chosen = layout;
      });
  return chosen;
}

}  // namespace pgw52::config
