// Bulk orders in a database the test chooses (an SQLite file or a server),
// and the arguments of `pgw52 run` posting all of them, for the tests that
// end runs in a hurry.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/pgw52_process.hpp"
#include "services/connection.hpp"
#include "support/posting_invariants.hpp"

namespace pgw52::e2e {

class BulkRun {
 public:
  // Fills `db` (with the check run's schema and nothing else) with `orders`
  // bulk orders and writes their selection into `folder`.
  BulkRun(std::string db, std::filesystem::path folder, int orders);

  // A posting run over every order to `destination`, its output in the folder
  // (or at `tmpfile`), with `more` arguments.
  std::vector<std::string> args(const std::string& destination = "MetaFile", const std::vector<std::string>& more = {},
                                const std::string& tmpfile = {}) const;
  // `pgw52 NAME` on the database as the bulk orders' treasurer, with `more` arguments.
  std::vector<std::string> command(const std::string& name, const std::vector<std::string>& more = {}) const;
  std::string tmpfile() const { return (folder_ / "cheques").string(); }
  const std::filesystem::path& folder() const { return folder_; }
  std::unique_ptr<Connection> connect() const;

 private:
  std::string db_;
  std::filesystem::path folder_;
};

// What a rerun over every order of `orders` must leave after a run that was
// cut short with the postings `before`: every order posted, those of `before`
// with their vouchers as they were, each of them refused by the rerun with one
// line of its error log.
void expect_rerun_posted_the_rest_once(const Outcome& rerun, const BulkRun& orders, int count,
                                       const test::PostingState& before);

}  // namespace pgw52::e2e
