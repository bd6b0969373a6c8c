// `pgw52 --version`: the version of the build, and with --verbose the
// versions of the libraries as the program loaded them.
#include <gtest/gtest.h>

#include <cairo.h>
#include <curl/curl.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "app/sample_company.hpp"

namespace pgw52::e2e {
namespace {

TEST(Pgw52Version, NamesTheBuildAndWithVerboseItsLibraries) {
  const Outcome plain = run_pgw52({"--version"});
  EXPECT_EQ(plain.status, 0);
  // The version macro is joined to the texts around it at compile time, so the build has to define
  // it as a string literal.
  EXPECT_EQ(plain.out, "pgw52 " PGW52_VERSION "\n");
  EXPECT_EQ(plain.err, "");

  // The two flags must give the same answer in either order.
  for (const auto& args : {std::vector<std::string>{"--version", "--verbose"}, {"--verbose", "--version"}}) {
    const Outcome o = run_pgw52(args);
    EXPECT_EQ(o.status, 0);
    const std::vector<std::string> lines = lines_of(o.out);
    // Stops the test on any other count, because the lines are indexed up to 4 below.
    ASSERT_EQ(lines.size(), 5u) << o.out;
    EXPECT_EQ(lines[0], "pgw52 " PGW52_VERSION);
    EXPECT_EQ(lines[1], std::string("SQLite ") + sqlite3_libversion());
    // PQlibVersion packs the major version above four digits: 160004 / 10000 gives 16, so the line
    // must begin with "libpq 16."; rfind limited to position 0 tests just the beginning.
    EXPECT_EQ(lines[2].rfind("libpq " + std::to_string(PQlibVersion() / 10000) + ".", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], std::string("cairo ") + cairo_version_string());
    EXPECT_EQ(lines[4], std::string("libcurl ") + curl_version_info(CURLVERSION_NOW)->version);
  }
}

TEST(Pgw52Version, WithoutACommandOrVersionIsAUsageError) {
  const Outcome o = run_pgw52({});
  EXPECT_EQ(o.status, 2);
  ASSERT_EQ(lines_of(o.err).size(), 1u) << o.err;
  EXPECT_NE(o.err.find("subcomando"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace pgw52::e2e
