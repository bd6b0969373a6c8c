// A PostgreSQL server of one test alone (tests/support/postgres_server.sh),
// which the test may halt and resume as a crashed or restarted server would
// be. Stopped and removed with everything in it when the object ends.
#pragma once

#include <string>

namespace pgw52::test {

class OwnPostgresServer {
 public:
  struct StandbyOf {};
  OwnPostgresServer();  // starts it; started() is false when it could not (why() says why)
  // A streaming standby of `primary`, on a port of its own; from then on each
  // commit on the primary returns only once the standby holds it too.
  OwnPostgresServer(StandbyOf, const OwnPostgresServer& primary);
  ~OwnPostgresServer();
  OwnPostgresServer(const OwnPostgresServer&) = delete;
  OwnPostgresServer& operator=(const OwnPostgresServer&) = delete;

  bool started() const { return !uri_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& uri() const { return uri_; }  // its admin database
  // Stops the server, keeping its databases; resume() starts it again on the same port.
  bool halt();
  bool resume();
  // Stops the server at once, as a power cut would: no checkpoint, its clients cut off.
  bool crash();
  // Makes a standby the primary: it takes writes from then on.
  bool promote();

 private:
  bool script_on_uri(const char* command) const;  // the script's `command` for this server
  std::string uri_, why_;
};

}  // namespace pgw52::test
