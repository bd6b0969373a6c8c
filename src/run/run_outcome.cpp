#include "run/run_outcome.hpp"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "platform/messages.hpp"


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

namespace {

// The slot of `name` in `slots` (a power of two long): where its place is, or the free one it would take.
std::size_t slot_of(const std::vector<std::uint32_t>& slots, const std::vector<std::string>& files,
                    const std::string& name) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = std::hash<std::string>{}(name)&mask;; i = (i + 1) & mask)
    if (slots[i] == kNoFile || files[slots[i]] == name) return i;
}

}  // namespace

std::uint32_t RunOutcome::add_file(const std::string& path) {
  std::string full = full_path(path);
  if (2 * (files.size() + 1) > file_slots_.size()) {
    file_slots_.assign(std::max<std::size_t>(64, 2 * file_slots_.size()), kNoFile);
    for (std::uint32_t place = 0; place < files.size(); ++place)
      file_slots_[slot_of(file_slots_, files, files[place])] = place;
  }
  std::uint32_t& slot = file_slots_[slot_of(file_slots_, files, full)];
  if (slot == kNoFile) {
    slot = std::uint32_t(files.size());
    files.push_back(std::move(full));
  }
  return slot;
}

const std::string& RunOutcome::file(std::uint32_t place) const {
  static const std::string none;
  return place < files.size() ? files[place] : none;
}

std::size_t RunOutcome::count(OrderState state) const {
  return std::size_t(
      std::count_if(orders.begin(), orders.end(), [&](const OrderOutcome& o) { return o.state == state; }));
}

namespace {
std::size_t undelivered(const std::vector<OrderOutcome>& orders) {
  return std::size_t(std::count_if(orders.begin(), orders.end(),
                                   [](const OrderOutcome& o) { return o.committed && o.state == OrderState::Failed; }));
}
}  // namespace

bool RunOutcome::unprinted_is_failure() const {
  if (issues_checks) return count(OrderState::NotPrinted) > 0;
  return std::any_of(orders.begin(), orders.end(),
                     [](const OrderOutcome& o) { return o.state == OrderState::NotPrinted && o.print_failed; });
}

std::string RunOutcome::unprinted_text() const {
  const std::size_t n = count(OrderState::NotPrinted);
  if (n == 0) return {};
  if (n == 1) return tr("1 cheque confirmado quedó sin imprimir; pgw52 reprint --pending lo imprime");
  return trf("{} cheques confirmados quedaron sin imprimir; pgw52 reprint --pending los imprime", n);
}

int RunOutcome::exit_status() const {
  if (fault) return kExitFault;
  if (!completed) return kExitNotCompleted;
  if (count(OrderState::NotReached) > 0 || undelivered(orders) > 0 || unprinted_is_failure()) return kExitFault;
  return kExitCompleted;
}

std::string RunOutcome::exit_reason() const {
  if (fault) return *fault;
  if (!completed) return tr("Corrida no completada");
  if (const std::size_t n = count(OrderState::NotReached); n > 0)
    return trf("Generación cancelada: {} órdenes no procesadas", n);
  const std::size_t undelivered_orders = undelivered(orders);
  if (undelivered_orders == 1) return tr("1 orden confirmada no llegó a su destino");
  if (undelivered_orders > 1) return trf("{} órdenes confirmadas no llegaron a su destino", undelivered_orders);
  if (unprinted_is_failure()) return unprinted_text();
  return tr("Corrida terminada");
}

}  // namespace pgw52
