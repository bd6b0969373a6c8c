/*
 * Drives a PostgreSQL server through a shell script, one call for each of start, stop, halt and
 * resume. The address printed by a successful start becomes uri_ and identifies the server in the
 * later calls; otherwise the output becomes the reason in why_.
 */
#include "support/own_postgres_server.hpp"

#include <sys/wait.h>

#include <cstdio>

namespace pgw52::test {
namespace {

const std::string kScript = std::string(PGW52_SOURCE_DIR) + "/tests/support/postgres_server.sh";

// Runs the script with `args`; its standard output, and whether it succeeded.
bool script(const std::string& args, std::string& out) {
  // Standard error is merged into `out`, so a failing script's messages reach the caller. Trailing
  // line ends are cut, which leaves a printed address usable as it is.
  out.clear();
  std::FILE* p = ::popen(("bash '" + kScript + "' " + args + " 2>&1").c_str(), "r");
  if (!p) return false;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

OwnPostgresServer::OwnPostgresServer() {
  std::string out;
  if (script("start", out) && out.rfind("postgresql://", 0) == 0)
    uri_ = out;
  else
    why_ = out;
}

OwnPostgresServer::~OwnPostgresServer() {
  std::string out;
  // Without an address there is no server to name to the script. The outcome is ignored.
  if (started()) script("stop '" + uri_ + "'", out);
}

bool OwnPostgresServer::halt() {
  std::string out;
  return script("halt '" + uri_ + "'", out);
}

bool OwnPostgresServer::resume() {
  std::string out;
  return script("resume '" + uri_ + "'", out);
}

}  // namespace pgw52::test
