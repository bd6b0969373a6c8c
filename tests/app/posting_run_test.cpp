// Posting runs of `pgw52 run --mode post` over the sample company.
#include <gtest/gtest.h>

#include "app/sample_company.hpp"

namespace pgw52::e2e {
namespace {

// What a posting writes: the orders' marks and numbers, the movements, the
// cheque and voucher counters.
Rows posting_state(const SampleCompany& c) {
  Rows all;
  for (const char* select :
       {"SELECT CNSCIG, CONTABILIZADO, N_CBTE FROM CIG ORDER BY CNSCIG",
        "SELECT CNSCIG, N_CHEQUE FROM CIGD ORDER BY 1, 2",
        "SELECT MCPCNS, CUENTA, TIPO, VALOR FROM MCH ORDER BY 1, 2, 3", "SELECT BANCO, CHEQUE FROM BCT ORDER BY 1",
        "SELECT NOMBRE, ULTIMO FROM SECUENCIA ORDER BY 1"})
    for (auto& row : c.query(select)) all.push_back(std::move(row));
  return all;
}

TEST(Pgw52PostingRun, SecondRunOverTheSameOrdersPostsNothingAndLogsWhy) {
  SampleCompany company;
  const std::vector<std::string> args{"--destination", "MetaFile",     "--mode",    "post",
                                      "--tmpfile",     company.base(), "N:OP-0001", "N:OP-0002"};
  const Outcome first = company.run(args);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(company.scalar("SELECT count(*) FROM CIG WHERE CONTABILIZADO = 1 AND N_CBTE <> ''"), "2");
  ASSERT_TRUE(company.rru().empty());
  const Rows posted = posting_state(company);

  const Outcome second = company.run(args);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(company.rru(),
            (std::vector<std::string>{"ERROR ORDEN OP-0001 YA CONTABILIZADA", "ERROR ORDEN OP-0002 YA CONTABILIZADA"}));
  EXPECT_EQ(posting_state(company), posted);
}

}  // namespace
}  // namespace pgw52::e2e
