#include "data/run_id.hpp"

#include <chrono>
#include <ctime>
#include <random>

#include <fmt/format.h>

namespace pgw52 {

std::string new_run_id() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char when[24];
  std::strftime(when, sizeof when, "%Y%m%dT%H%M%SZ", &tm);
  std::random_device random;
  return fmt::format("{}-{:08x}", when, random());
}

}  // namespace pgw52
