// The sample company on a real test database, ready for the order cycle.
#pragma once

#include <gtest/gtest.h>

#include "orders/cycle_harness.hpp"
#include "services/demo_company.hpp"

namespace pgw52::test {

class CompanyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = db_.connect();
    std::string error;
    ASSERT_TRUE(load_demo_company(*c, error)) << error;
  }
  // One value of a query, as text.
  std::string value(const std::string& sql) const {
    auto c = db_.connect();
    auto st = c->prepare(sql);
    if (!st || st->step() != Step::Row) return "<none>";
    return st->column_text(0);
  }
  TestDatabase db_;
};

}  // namespace pgw52::test
