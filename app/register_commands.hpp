// The commands of the cheque register: `pgw52 cheques` lists it,
// `pgw52 cheque show` shows one cheque with its audit trail, `pgw52 positive-pay`
// writes the issue file of one paying account for its bank, `pgw52 pending`
// lists the orders waiting to be paid and `pgw52 errors` the run error log of
// a run. They only read the register (an export with --new also remembers
// what it held) and need no user or access right; they take --db and --config
// like `pgw52 run`. Also what `pgw52 outbox send` tells the register.
#pragma once

#include "platform/mail/outbox.hpp"
#include "services/connection.hpp"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pgw52::app {

class RegisterCommands {
 public:
  // Adds the commands to `app`; `verbose` is the top-level --verbose.
  RegisterCommands(CLI::App& app, bool& verbose);
  // Adds `show` to the command `cheque`.
  void add_cheque_show(CLI::App& cheque);

  // The exit status of the register command given (0 done, 3 when the
  // database or the output could not be read or written, with one line on
  // standard error); none when another command was given. Usage and
  // configuration errors throw UsageError.
  std::optional<int> run();

 private:
  int cheques();
  int positive_pay();
  int pending();
  int show();
  int errors();

  struct Common {
    std::string db, config, bank, branch, account, from, to;
  };
  bool& verbose_;
  CLI::App* cheques_ = nullptr;
  CLI::App* positive_pay_ = nullptr;
  CLI::App* pending_ = nullptr;
  CLI::App* show_ = nullptr;
  CLI::App* errors_ = nullptr;
  Common list_, export_, waiting_, shown_, logged_;
  long long number_ = 0;
  std::string show_format_ = "table", run_id_, errors_format_ = "table";
  bool last_run_ = false;
  std::string company_, until_, pending_format_ = "table";
  std::string state_, format_ = "table", output_;
  bool only_new_ = false;
};

// For `pgw52 outbox send`: each delivered notice becomes "enviado" in the
// register of the database `db`; with no database, says once that the
// register does not learn of the deliveries.
std::function<void(const std::filesystem::path& eml)> notices_sent_in_register(const std::string& db);

// For `pgw52 outbox send` and `pgw52 reprint` with "Email": the outbox
// `outbox` (when it is there) claimed while the result lives, what a killed
// run left there settled in the register of `c` or, when null, of the
// database `db` (none when empty); a register that cannot be settled is said.
std::unique_ptr<FolderClaim> claim_outbox_of(Connection* c, const std::string& db, const std::string& outbox);

}  // namespace pgw52::app
