// A PostgreSQL server of one test alone (tests/support/postgres_server.sh),
// which the test may halt and resume as a crashed or restarted server would
// be. Stopped and removed with everything in it when the object ends.
#pragma once

#include <string>

namespace pgw52::test {

class OwnPostgresServer {
 public:
  OwnPostgresServer();  // starts it; started() is false when it could not (why() says why)
  ~OwnPostgresServer();
  OwnPostgresServer(const OwnPostgresServer&) = delete;
  OwnPostgresServer& operator=(const OwnPostgresServer&) = delete;

  bool started() const { return !uri_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& uri() const { return uri_; }  // its admin database
  // Stops the server, keeping its databases; resume() starts it again on the same port.
  bool halt();
  bool resume();

 private:
  std::string uri_, why_;
};

}  // namespace pgw52::test
