// One desktop session: the settings of the configuration file, the database
// they name, connected as the identity the platform authenticates (the
// operating-system login on SQLite, the clerk's own role on PostgreSQL), the
// application user that identity acts as, admitted at the start, and the
// run's globals that the caller of PGW52 fills before each run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/options.hpp"
#include "platform/user_interface.hpp"
#include "register/pending_orders.hpp"
#include "services/data_module.hpp"

namespace pgw52::desktop {

// The configuration file the desktop reads when none is named:
// $XDG_CONFIG_HOME/pgw52/pgw52.toml, else ~/.config/pgw52/pgw52.toml.
std::string default_config_path();

// The run settings of a configuration file ("" = none) with the database of
// `db` when it is given; throws config::UsageError with one clear line.
config::RunRequest read_settings(const std::string& config_path, const std::string& db);

class DeskSession {
 public:
  // Opens the database of the settings; throws config::UsageError. On
  // PostgreSQL a role whose password neither ~/.pgpass nor PGPASSWORD gives
  // stays unconnected until the login gives it (connect).
  explicit DeskSession(config::RunRequest settings);

  bool connected() const { return db_ != nullptr; }
  // The PostgreSQL role the session connects as; empty on SQLite.
  const std::string& role() const { return role_; }
  // Connects with the role's password as the user typed it; false with
  // `error` when the server refuses it or cannot be reached.
  bool connect(const std::string& password, std::string& error);
  // Who the platform authenticated, once connected.
  const std::string& identity() { return db_->identity(); }
  // The application users the identity may act as: those the table IDENT
  // pairs it with or, while IDENT is empty (`restricted` false), every user
  // with the run's access row in the application. False with `error`.
  bool offered_users(std::vector<std::string>& users, bool& restricted, std::string& error);

  DataModule& db() { return *db_; }
  const config::RunRequest& settings() const { return settings_; }
  const std::string& user() const { return user_; }
  // The configuration file the settings came from ("" = none): its positive-pay layouts.
  const std::string& config_file() const { return config_file_; }
  void set_config_file(std::string path) { config_file_ = std::move(path); }
  // Longest user name KVT:USUARIO holds.
  static constexpr int kUserLength = 30;

  // The access check of the run (O_VERIFI) for `user`; a refusal shows its
  // message through `ui`. True when the user may run the check run; false
  // without a message for a name that KVT:USUARIO cannot hold.
  bool admit(const std::string& user, UserInterface& ui);

  // The company's orders waiting to be paid.
  bool pending(std::vector<PendingOrder>& orders, std::string& error);

  // The globals of one run: the selection in GLO:QGCIG, the mode in
  // GLO:STRING99 ("0" posting run, "1" print-only run) and the settings.
  void prepare_run(const std::vector<PendingOrder>& selection, bool posting);

 private:
  void start(std::unique_ptr<Connection> connection);  // the data module over the connected database

  config::RunRequest settings_;
  std::unique_ptr<DataModule> db_;
  std::string user_;
  std::string role_;
  std::string config_file_;
};

}  // namespace pgw52::desktop
