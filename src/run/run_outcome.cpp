#include "run/run_outcome.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>

#include <fmt/format.h>

namespace pgw52 {

void RunOutcome::record_fault(std::string cause) {
  if (!fault) fault = std::move(cause);
}

void RunOutcome::output_failed(OrderOutcome& order, const std::string& why) {
  if (!order.committed || order.state == OrderState::Failed) return;  // the first reason stays
  order.state = OrderState::Failed;
  order.reason = why;
}

std::string RunOutcome::full_path(const std::string& path) {
  std::error_code ec;
  return std::filesystem::absolute(path, ec).lexically_normal().string();
}

std::uint32_t RunOutcome::add_file(const std::string& path) {
  std::string full = full_path(path);
  const auto place = std::uint32_t(files.size());
  const auto [at, added] = file_places_.try_emplace(std::hash<std::string>{}(full), place);
  if (!added) {
    if (files[at->second] == full) return at->second;
    // Two names of one hash: rare enough to look through the list.
    if (const auto same = std::find(files.begin(), files.end(), full); same != files.end())
      return std::uint32_t(same - files.begin());
  }
  files.push_back(std::move(full));
  return place;
}

const std::string& RunOutcome::file(std::uint32_t place) const {
  static const std::string none;
  return place < files.size() ? files[place] : none;
}

std::size_t RunOutcome::count(OrderState state) const {
  return std::size_t(std::count_if(orders.begin(), orders.end(), [&](const OrderOutcome& o) { return o.state == state; }));
}

namespace {
std::size_t undelivered(const std::vector<OrderOutcome>& orders) {
  return std::size_t(std::count_if(orders.begin(), orders.end(),
                                   [](const OrderOutcome& o) { return o.committed && o.state == OrderState::Failed; }));
}
}  // namespace

int RunOutcome::exit_status() const {
  if (fault) return kExitFault;
  if (!completed) return kExitNotCompleted;
  if (count(OrderState::NotReached) > 0 || undelivered(orders) > 0) return kExitFault;
  return kExitCompleted;
}

std::string RunOutcome::exit_reason() const {
  if (fault) return *fault;
  if (!completed) return "Corrida no completada";
  if (const std::size_t n = count(OrderState::NotReached); n > 0)
    return fmt::format("Generacion cancelada: {} ordenes no procesadas", n);
  if (const std::size_t n = undelivered(orders); n > 0)
    return fmt::format("{} ordenes confirmadas no llegaron a su destino", n);
  return "Corrida terminada";
}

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
