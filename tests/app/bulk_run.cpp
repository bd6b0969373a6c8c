#include "app/bulk_run.hpp"

#include <stdexcept>

#include "support/bulk_orders.hpp"

namespace pgw52::e2e {

BulkRun::BulkRun(std::string db, std::filesystem::path folder, int orders)
    : db_(std::move(db)), folder_(std::move(folder)) {
  test::fill_bulk_orders(*connect(), test::BulkSpec{.orders = orders, .suppliers = 20, .bank_accounts = 2});
  test::write_selection_file((folder_ / "ordenes.txt").string(), test::bulk_selection(1, orders));
}

std::vector<std::string> BulkRun::command(const std::string& name, const std::vector<std::string>& more) const {
  std::vector<std::string> a{name,        "--db",      db_,    "--user", "tesorero", "--application",
                             "TESORERIA", "--company", "EMP01"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

std::vector<std::string> BulkRun::args(const std::string& destination, const std::vector<std::string>& more,
                                       const std::string& tmpfile) const {
  std::vector<std::string> a =
      command("run", {"--mode", "post", "--destination", destination, "--print", "no", "--tmpfile",
                      tmpfile.empty() ? this->tmpfile() : tmpfile, "--orders", (folder_ / "ordenes.txt").string()});
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

std::unique_ptr<Connection> BulkRun::connect() const {
  std::string error;
  auto c = open_connection(db_, false, error);
  if (!c) throw std::runtime_error("bulk run database: " + error);
  return c;
}

}  // namespace pgw52::e2e
