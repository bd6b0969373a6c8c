// The sample company on a test database (SQLite, or PostgreSQL when
// PGW52_TEST_POSTGRES is set) for the built pgw52 command: posting runs, the
// register's commands, and direct SQL to set cases up and read what they left.
#pragma once

#include <gtest/gtest.h>

#include "app/pgw52_process.hpp"
#include "orders/company_fixture.hpp"

namespace pgw52::test {

class RegisterCompany : public CompanyTest {
 protected:
  // The output base of the runs, in the database's folder.
  std::string base(const std::string& name = "cheques") const { return db_.dir().file(name); }

  // `pgw52 run --db DB` as the sample treasurer, then `args`.
  e2e::Outcome run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) const {
    std::vector<std::string> all{"run",           "--db",      db_.target(), "--user", "tesorero",
                                 "--application", "TESORERIA", "--company",  "EMP01"};
    all.insert(all.end(), args.begin(), args.end());
    return e2e::run_pgw52(all, std::move(env));
  }
  // A posting run to "MetaFile" of these orders, which must succeed.
  void post(const std::vector<std::string>& orders) const {
    std::vector<std::string> args{"--mode", "post", "--destination", "MetaFile", "--tmpfile", base("posted")};
    args.insert(args.end(), orders.begin(), orders.end());
    const e2e::Outcome o = run(args);
    ASSERT_EQ(o.status, 0) << o.err;
  }
  // `pgw52 COMMAND --db DB args...`
  e2e::Outcome command(const std::string& name, const std::vector<std::string>& args) const {
    std::vector<std::string> all{name, "--db", db_.target()};
    all.insert(all.end(), args.begin(), args.end());
    return e2e::run_pgw52(all);
  }
  Rows rows(const std::string& sql) const { return db_.rows(sql); }
};

}  // namespace pgw52::test
