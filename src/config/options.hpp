// The options of the pgw52 command, from flags and a TOML configuration file
// (same names; a flag wins over the file).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/mail/mail_settings.hpp"
#include "platform/report/page_calibration.hpp"

namespace pgw52::config {

struct FontChoice {
  std::string face;
  long size = 0, color = 0, style = 0;
};

struct RunRequest {
  std::string db;
  std::vector<std::string> orders;  // KIND:CNS, from the command line and --orders
  std::string mode = "print";
  std::string user, application, company;
  std::string tmpfile = "cheques";
  std::optional<std::string> destination;
  int copies = 1;
  std::string printer, genprint;
  bool landscape = false;
  std::optional<FontChoice> font;
  bool print = false;
  bool print_given = false;  // --print (or the configuration's print) gave the answer
  bool reissue = false;      // prints checks just issued: unprinted, they fail the run as a posting run's do
  MailSettings mail;
  std::optional<std::string> summary;  // --summary FILE, "-" = standard output
  PrinterCalibrations calibrations;    // the [calibration."PRINTER"] tables
};

// A usage or configuration error: one line for the user, exit status 2.
struct UsageError {
  std::string message;
};

// Reads a configuration file into a lookup of its values. Every error
// (UsageError) names the file, line and column: "FILE:LINE:COLUMN: ...".
class Config {
 public:
  Config() = default;
  explicit Config(const std::string& path);
  std::optional<std::string> text(const std::string& key) const;
  std::optional<long long> number(const std::string& key) const;
  std::optional<bool> flag(const std::string& key) const;
  std::optional<std::vector<std::string>> list(const std::string& key) const;
  // A text that must be one of `allowed`.
  std::optional<std::string> word(const std::string& key, const std::vector<std::string>& allowed) const;
  // Refuses the value of `key`, naming the file, line and column where it stands.
  [[noreturn]] void reject(const std::string& key, const std::string& why) const;
  // A misspelled key would leave its option silently at the default: every key
  // of the file must be one of `known` (dotted names, "mail.outbox"; a part
  // "*" stands for any one name, as in "calibration.*.offset_x"). The
  // [positive_pay] table is left to `pgw52 positive-pay`, which checks it whole.
  void require_known_keys(const std::vector<std::string>& known) const;

  // Keys given as their parts, for tables named by the user (a printer's name
  // may hold dots and blanks): {"calibration", "Caja 1", "offset_x"}.
  using Path = std::vector<std::string>;
  // The names of the entries of a table; none when the table is not there.
  std::vector<std::string> names_in(const Path& table) const;
  std::optional<long long> number(const Path& key) const;
  std::optional<double> real(const Path& key) const;  // a whole number or one with a fraction
  [[noreturn]] void reject(const Path& key, const std::string& why) const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// The keys a configuration file may hold: the run's flags and the [mail] table.
extern const std::vector<std::string> kConfigKeys;

// The [mail] table into `mail`; mail.outbox and mail.smtp_url only where no
// flag gave them (`outbox_given`, `smtp_given`).
void read_mail_config(const Config& cfg, MailSettings& mail, bool outbox_given, bool smtp_given);

// One KIND:CNS order of the selection: checks it and splits it.
void parse_order(const std::string& text, std::string& kind, std::string& cns);
std::vector<std::string> read_orders_file(const std::string& path);
FontChoice parse_font(const std::string& text);
// Checks the output base name: a name Windows-1252 can hold, its length, an existing folder.
void check_tmpfile(const std::string& tmpfile);

}  // namespace pgw52::config
