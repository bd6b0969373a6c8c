/*
 * Builds a run id from the local time to the second and a random number that tells apart runs
 * started within the same second.
 */
#include "register/run_id.hpp"

#include <cstdio>
#include <ctime>
#include <random>

namespace pgw52 {

std::string new_run_id() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::random_device random;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d-%08x", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, unsigned(random()));
  return buf;
}

}  // namespace pgw52
