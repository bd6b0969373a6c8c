/*
 * Drives a PostgreSQL server through a shell script, one blocking child process for each command.
 * The constructors keep the URI the script prints, and that URI then identifies the server in
 * every later command. An empty URI means the start failed, and the script's output is kept as the
 * reason.
 */
#include "support/own_postgres_server.hpp"

#include <sys/wait.h>

#include <cstdio>

namespace pgw52::test {
namespace {

const std::string kScript = std::string(PGW52_SOURCE_DIR) + "/tests/support/postgres_server.sh";

// Runs the script with `args`; its standard output, and whether it succeeded.
bool script(const std::string& args, std::string& out) {
  out.clear();
  // Standard error is merged into the output so that a failed start can explain itself. Arguments
  // reach the shell inside single quotes, so a URI must not contain one.
  std::FILE* p = ::popen(("bash '" + kScript + "' " + args + " 2>&1").c_str(), "r");
  if (!p) return false;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

namespace {

// The URI that a script command `args` printed, or empty with `why` set.
std::string started_uri(const std::string& args, std::string& why) {
  std::string out;
  // Success needs both exit status 0 and output that begins with the scheme; a message printed
  // before the URI counts as a failure.
  if (script(args, out) && out.rfind("postgresql://", 0) == 0) return out;
  why = out;
  return {};
}

}  // namespace

OwnPostgresServer::OwnPostgresServer() { uri_ = started_uri("start", why_); }

OwnPostgresServer::OwnPostgresServer(StandbyOf, const OwnPostgresServer& primary) {
  uri_ = started_uri("standby '" + primary.uri() + "'", why_);
}

OwnPostgresServer::~OwnPostgresServer() {
  std::string out;
  // Without a URI there is no server to name, so nothing is stopped.
  if (started()) script("stop '" + uri_ + "'", out);
}

bool OwnPostgresServer::halt() { return script_on_uri("halt"); }

bool OwnPostgresServer::resume() { return script_on_uri("resume"); }

bool OwnPostgresServer::crash() { return script_on_uri("crash"); }

bool OwnPostgresServer::promote() { return script_on_uri("promote"); }

bool OwnPostgresServer::script_on_uri(const char* command) const {
  std::string out;
  return script(std::string(command) + " '" + uri_ + "'", out);
}

}  // namespace pgw52::test
