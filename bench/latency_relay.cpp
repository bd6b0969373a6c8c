// A TCP relay on loopback that stands for the network between the run and
// its database server: every byte it passes on, in either direction, is held
// for a set time first. It also counts round trips: each time a client sends
// after the server has answered it (and the first time it sends at all) is one.
//
//   pgw52_latency_relay --to PORT --delay-us MICROSECONDS --count FILE --port-file FILE
//
// The relay listens on a free port of 127.0.0.1, which it writes to the port
// file once it listens, passes each connection on to 127.0.0.1:TO, and writes the round trips of all connections so far
// to FILE (one number) whenever a connection closes. It runs until it is killed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <list>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
  Clock::time_point due;
  std::string bytes;
};

// One direction of a connection: what was read from `from` and waits to be written to `to`.
struct Direction {
  int from = -1, to = -1;
  std::deque<Chunk> held;
  bool closed = false;  // `from` has no more to send
};

struct Pair {
  Direction up, down;  // client to server, server to client
  bool answered = true;
};

long round_trips = 0;

// Listens on a free loopback port; writes the port to `port_file`.
int listen_on(const std::string& port_file) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 64) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::perror("pgw52_latency_relay: listen");
    std::exit(2);
  }
  std::ofstream(port_file) << ntohs(a.sin_port) << "\n";
  return s;
}

int connect_to(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(std::uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

void no_delay(int s) {
  const int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Reads what `d.from` has; false when the connection is over.
bool take(Direction& d, Clock::duration delay) {
  char buf[65536];
  const ssize_t n = ::read(d.from, buf, sizeof buf);
  if (n <= 0) {
    d.closed = true;
    return false;
  }
  d.held.push_back({Clock::now() + delay, std::string(buf, std::size_t(n))});
  return true;
}

// Writes what is due; false when the other end is gone.
bool pass_on(Direction& d) {
  const auto now = Clock::now();
  while (!d.held.empty() && d.held.front().due <= now) {
    const std::string& b = d.held.front().bytes;
    std::size_t off = 0;
    while (off < b.size()) {
      const ssize_t n = ::write(d.to, b.data() + off, b.size() - off);
      if (n <= 0) return false;
      off += std::size_t(n);
    }
    d.held.pop_front();
  }
  return true;
}

void write_count(const std::string& file) { std::ofstream(file) << round_trips << "\n"; }

}  // namespace

int main(int argc, char** argv) {
  int to_port = 0;
  long delay_us = 0;
  std::string count_file = "/dev/null", port_file;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--port-file")
      port_file = argv[i + 1];
    else if (k == "--to")
      to_port = std::atoi(argv[i + 1]);
    else if (k == "--delay-us")
      delay_us = std::atol(argv[i + 1]);
    else if (k == "--count")
      count_file = argv[i + 1];
  }
  if (port_file.empty() || to_port <= 0 || delay_us < 0) {
    std::fprintf(stderr, "usage: pgw52_latency_relay --to PORT --delay-us US --count FILE --port-file FILE\n");
    return 2;
  }
  const auto delay = std::chrono::microseconds(delay_us);
  write_count(count_file);
  const int listener = listen_on(port_file);
  std::list<Pair> pairs;
  for (;;) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    std::vector<std::pair<Pair*, Direction*>> owners{{nullptr, nullptr}};
    auto wake = Clock::time_point::max();
    for (Pair& p : pairs)
      for (Direction* d : {&p.up, &p.down}) {
        if (!d->closed) {
          fds.push_back({d->from, POLLIN, 0});
          owners.emplace_back(&p, d);
        }
        if (!d->held.empty()) wake = std::min(wake, d->held.front().due);
      }
    // poll waits in whole milliseconds: it sleeps the whole ones, and the
    // last fraction is waited in a short spin, so that bytes leave on time.
    long left_us = -1;
    if (wake != Clock::time_point::max())
      left_us = std::max<long>(0, std::chrono::duration_cast<std::chrono::microseconds>(wake - Clock::now()).count());
    if (left_us < 0 || left_us >= 1000) {
      ::poll(fds.data(), fds.size(), left_us < 0 ? -1 : int(left_us / 1000));
    } else {
      while (Clock::now() < wake && ::poll(fds.data(), fds.size(), 0) == 0) {
      }
    }
    if (fds[0].revents & POLLIN) {
      const int client = ::accept(listener, nullptr, nullptr);
      const int server = client >= 0 ? connect_to(to_port) : -1;
      if (server < 0) {
        if (client >= 0) ::close(client);
      } else {
        no_delay(client);
        no_delay(server);
        Pair& p = pairs.emplace_back();
        p.up.from = p.down.to = client;
        p.up.to = p.down.from = server;
      }
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      auto [p, d] = owners[i];
      const bool up = d == &p->up;
      if (take(*d, delay) && up && p->answered) {
        ++round_trips;
        p->answered = false;
      }
      if (!up && !d->closed) p->answered = true;
    }
    for (auto it = pairs.begin(); it != pairs.end();) {
      const bool ok = pass_on(it->up) && pass_on(it->down);
      const bool done = (it->up.closed && it->up.held.empty()) || (it->down.closed && it->down.held.empty());
      if (!ok || done) {
        ::close(it->up.from);
        ::close(it->up.to);
        it = pairs.erase(it);
        write_count(count_file);
      } else {
        ++it;
      }
    }
  }
}
