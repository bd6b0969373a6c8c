/*
 * Keeps what a run came to and turns it into an exit status with a matching reason. Output paths
 * pass through full_path into FileList, which splits each at its last slash, stores folder and
 * name apart and finds a repeated path through a hash table of places. Orders then refer to their
 * files by place, which stays the same as the list grows. The status and its reason are worked out
 * afresh from the recorded orders at each call, so they hold for the run as recorded up to then.
 */
#include "run/run_outcome.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/messages.hpp"


namespace pgw52 {

void RunOutcome::record_fault(std::string cause) {
  if (!fault) fault = std::move(cause);
}

void RunOutcome::output_failed(OrderOutcome& order, const std::string& why) {
  // An order that was not committed keeps its state; a committed one turns to Failed even if it
  // was already marked Printed.
  if (!order.committed || order.state == OrderState::Failed) return;  // the first reason stays
  order.state = OrderState::Failed;
  order.reason = why;
}

// Works on the text of the path without resolving symbolic links: in /srv, "out/../a.pdf" becomes
// "/srv/a.pdf". When the absolute path cannot be formed the result is "", not an exception.
std::string RunOutcome::full_path(const std::string& path) {
  std::error_code ec;
  return std::filesystem::absolute(path, ec).lexically_normal().string();
}

namespace {

// FNV-1a over the bytes of `a` and then of `b`: a path's hash from its two parts.
std::size_t hash_of_parts(std::string_view a, std::string_view b) {
  // Running on from one part into the next gives the same value as hashing the joined path, so a
  // stored entry and a path being looked up agree.
  std::uint64_t h = 14695981039346656037ULL;
  for (std::string_view part : {a, b})
    for (const char c : part) h = (h ^ std::uint8_t(c)) * 1099511628211ULL;
  return std::size_t(h);
}

}  // namespace

std::string_view FileList::name_of(const Entry& e) const {
  // The offset counts across all blocks: 65546 is byte 10 of block 1. The view stays valid when
  // blocks_ grows, since the blocks themselves do not move.
  return {blocks_[e.name / kBlock].get() + e.name % kBlock, e.length};
}

bool FileList::is(const Entry& e, std::string_view folder, std::string_view name) const {
  return folders_[e.folder] == folder && name_of(e) == name;
}

std::size_t FileList::hash_of(const Entry& e) const { return hash_of_parts(folders_[e.folder], name_of(e)); }

// The slot of the path (a power of two long): where its place is, or the free one it would take.
std::size_t FileList::slot_of(std::string_view folder, std::string_view name, std::size_t hash) const {
  // The mask stands in for a remainder and needs the power of two: 64 slots give 63. The probe
  // ends only at a match or a free slot, so the table must have one free; add sees to that before
  // it calls.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask)
    if (slots_[i] == kNoFile || is(entries_[slots_[i]], folder, name)) return i;
}

FileList::Entry FileList::keep(std::string_view folder, std::string_view name) {
  // The length is stored in 16 bits, and a name must fit in one block.
  if (name.size() > UINT16_MAX || name.size() > kBlock)
    throw std::length_error(trf("el nombre del archivo de salida es demasiado largo: {}", name));
  Entry e{};
  // Searched from the newest folder back. The reverse position is turned into an index: with three
  // folders, a match on the last gives 3 - 0 - 1 = 2.
  const auto known = std::find(folders_.rbegin(), folders_.rend(), folder);
  if (known != folders_.rend()) {
    e.folder = std::uint16_t(folders_.rend() - known - 1);
  } else {
    // Indexes 0 to 65535 fit the 16-bit field, so the 65537th folder is refused.
    if (folders_.size() > UINT16_MAX) throw std::length_error(tr("la corrida escribe en demasiadas carpetas"));
    e.folder = std::uint16_t(folders_.size());
    folders_.emplace_back(folder);
  }
  // A name that does not fit in the rest of the block starts a new one, leaving the tail unused,
  // because name_of returns one contiguous view.
  if (blocks_.empty() || kBlock - used_ < name.size()) {
    // At most 65535 blocks of 65536 bytes, so that each name's offset fits in 32 bits.
    if (blocks_.size() >= UINT32_MAX / kBlock) throw std::length_error(tr("la corrida escribe demasiados archivos"));
    blocks_.push_back(std::make_unique<char[]>(kBlock));
    used_ = 0;
  }
  std::copy(name.begin(), name.end(), blocks_.back().get() + used_);
  e.name = std::uint32_t((blocks_.size() - 1) * kBlock + used_);
  e.length = std::uint16_t(name.size());
  used_ += name.size();
  return e;
}

std::uint32_t FileList::add(std::string_view full) {
  const std::size_t cut = full.rfind('/') + 1;  // npos + 1 = 0: no folder
  const std::string_view folder = full.substr(0, cut), name = full.substr(cut);
  // Grows before the lookup, so a free slot remains for the probe: 64 slots at first, 128 when 48
  // files are held and add is called again. A slot depends on the table's size, so every entry is
  // put in anew; its place does not change.
  if (4 * (entries_.size() + 1) > 3 * slots_.size()) {
    slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), kNoFile);
    for (std::uint32_t place = 0; place < entries_.size(); ++place) {
      const Entry& e = entries_[place];
      slots_[slot_of(folders_[e.folder], name_of(e), hash_of(e))] = place;
    }
  }
  // The reference stays good through the insertion, which changes entries_ but not slots_. If keep
  // throws, the slot is still free and no entry was added.
  std::uint32_t& slot = slots_[slot_of(folder, name, hash_of_parts(folder, name))];
  if (slot == kNoFile) {
    entries_.push_back(keep(folder, name));
    slot = std::uint32_t(entries_.size() - 1);
  }
  return slot;
}

std::string FileList::operator[](std::size_t place) const {
  const Entry& e = entries_.at(place);
  return folders_[e.folder] + std::string(name_of(e));
}

bool FileList::operator==(const std::vector<std::string>& paths) const {
  return std::equal(begin(), end(), paths.begin(), paths.end());
}

std::uint32_t RunOutcome::add_file(const std::string& path) { return files.add(full_path(path)); }

// kNoFile is the largest 32-bit value and so fails the size test; without the test, operator[]
// would throw for it.
std::string RunOutcome::file(std::uint32_t place) const { return place < files.size() ? files[place] : std::string(); }

std::size_t RunOutcome::count(OrderState state) const {
  return std::size_t(
      std::count_if(orders.begin(), orders.end(), [&](const OrderOutcome& o) { return o.state == state; }));
}

namespace {
// An order that failed before its commit is not counted, so by itself it does not make the run a
// fault.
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
  // Tested before the orders: a run that never got to its order cycle leaves them NotReached, and
  // they would otherwise turn status 1 into 3.
  if (!completed) return kExitNotCompleted;
  if (count(OrderState::NotReached) > 0 || undelivered(orders) > 0 || unprinted_is_failure()) return kExitFault;
  return kExitCompleted;
}

// Tests in the same order as exit_status, and must go on doing so for the text to explain the
// status. Only the first cause found is told: with two orders not reached and one undelivered, the
// text speaks of the two.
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
