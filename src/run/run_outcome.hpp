// What a run came to: the outcome of every selected order, the output files it
// wrote, the fault of the platform that stopped it, and from these its exit
// status. Every part of the run records here; the command only maps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pgw52 {

// Exit statuses of `pgw52 run`.
inline constexpr int kExitCompleted = 0;     // completed, and every committed order's output reached its destination
inline constexpr int kExitNotCompleted = 1;  // access refused, device choice cancelled, empty selection
inline constexpr int kExitUsage = 2;         // usage or configuration error before the run starts
inline constexpr int kExitFault = 3;         // stopped early, a fault of the platform, or output that did not land

// Printed: the check reached its destination (its page copy or print file is
// on disk, or the print server took the job). NotPrinted: a committed check
// that reaches paper only through the printer and the printer did not get it
// (the preview's answer was no, or printing failed); the register keeps it
// pending.
enum class OrderState { NotReached, Printed, NotPrinted, Failed };

inline constexpr std::uint32_t kNoFile = UINT32_MAX;  // no output file

// One selected order. Texts are UTF-8.
struct OrderOutcome {
  std::string kind, cns;
  OrderState state = OrderState::NotReached;
  bool committed = false;
  std::string log;     // the run error log lines written for it, one a line
  std::string reason;  // why it failed or was not printed: its log lines, or the output error of a committed order
  bool print_failed = false;  // NotPrinted because printing was asked for and failed, not because of the answer
  std::string voucher, cheque, bank, branch, account;
  double amount = 0;
  std::size_t page = 0;  // the page its check is on, from 1; 0 = none
  // Output files of the order, as their place in the run's `files` (kNoFile: none).
  std::uint32_t page_copy = kNoFile;  // that page's copy, when the destination keeps copies
  std::uint32_t notice = kNoFile;     // its payment notice (.eml)
};

// The output files of a run, each once, in the order first written, as
// absolute paths. A run writes several files an order into a few folders:
// each folder is kept once, and each file's own name in a block of names
// end to end, so that a file costs its name's bytes and a few more.
class FileList {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::string operator[](std::size_t place) const;  // its full path
  // The place of `full` (an absolute, normal path), added at the end if new.
  std::uint32_t add(std::string_view full);

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string;
    const_iterator() = default;
    const_iterator(const FileList* list, std::size_t place) : list_(list), place_(place) {}
    std::string operator*() const { return (*list_)[place_]; }
    const_iterator& operator++() { return ++place_, *this; }
    const_iterator operator++(int) { return {list_, place_++}; }
    const_iterator& operator--() { return --place_, *this; }
    const_iterator operator--(int) { return {list_, place_--}; }
    const_iterator& operator+=(difference_type n) { return place_ += std::size_t(n), *this; }
    const_iterator& operator-=(difference_type n) { return place_ -= std::size_t(n), *this; }
    const_iterator operator+(difference_type n) const { return {list_, place_ + std::size_t(n)}; }
    const_iterator operator-(difference_type n) const { return {list_, place_ - std::size_t(n)}; }
    difference_type operator-(const const_iterator& o) const {
      return difference_type(place_) - difference_type(o.place_);
    }
    std::string operator[](difference_type n) const { return (*list_)[place_ + std::size_t(n)]; }
    auto operator<=>(const const_iterator& o) const { return place_ <=> o.place_; }
    bool operator==(const const_iterator& o) const { return place_ == o.place_; }

   private:
    const FileList* list_ = nullptr;
    std::size_t place_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  operator std::vector<std::string>() const { return {begin(), end()}; }
  bool operator==(const std::vector<std::string>& paths) const;

 private:
  struct Entry {
    std::uint32_t name;    // where its own name starts in names_
    std::uint16_t length;  // of its own name
    std::uint16_t folder;  // its folder in folders_
  };
  static constexpr std::size_t kBlock = std::size_t(64) * 1024;
  std::string_view name_of(const Entry& e) const;
  bool is(const Entry& e, std::string_view folder, std::string_view name) const;
  std::size_t slot_of(std::string_view folder, std::string_view name, std::size_t hash) const;
  std::size_t hash_of(const Entry& e) const;
  Entry keep(std::string_view folder, std::string_view name);

  std::vector<std::string> folders_;             // with their final "/"
  std::vector<std::unique_ptr<char[]>> blocks_;  // the names, kBlock bytes a block, none split between two
  std::size_t used_ = 0;                         // bytes used of the last block
  std::vector<Entry> entries_;
  // The places, open-addressed by the hash of their paths (kNoFile where
  // free, at most three quarters full): a path is found again without comparing it
  // with every file of the run, in 4 bytes a slot.
  std::vector<std::uint32_t> slots_;
};

struct RunOutcome {
  std::string id;              // names the run's lines in the run error log (RRU:CORRIDA)
  std::string started, ended;  // ISO 8601
  std::string user, identity, company, mode, destination, database;
  bool issues_checks = false;        // the run posts its orders, or prints checks just issued
  bool completed = false;            // the order cycle was reached and returned (GlobalResponse 1);
                                     // orders it did not reach are left NotReached
  std::optional<std::string> fault;  // the first fault of the platform: its real cause
  std::vector<OrderOutcome> orders;  // in selection order
  FileList files;                    // every output file written, absolute paths, each once (by add_file)

  // The first fault is the one that counts; later ones follow from it.
  void record_fault(std::string cause);
  // A committed order whose check or notice did not reach its destination.
  static void output_failed(OrderOutcome& order, const std::string& why);
  std::uint32_t add_file(const std::string& path);  // kept once, as its full path; its place in `files`
  std::string file(std::uint32_t place) const;      // "" for kNoFile
  static std::string full_path(const std::string& path);
  std::size_t count(OrderState state) const;
  // A run that leaves committed checks unprinted has failed its destination
  // when it issued them or when printing failed; a print-only run whose
  // preview was answered no has not.
  bool unprinted_is_failure() const;
  // How many committed checks were not printed, with the command that prints them; "" for none.
  std::string unprinted_text() const;

  int exit_status() const;
  std::string exit_reason() const;
};

}  // namespace pgw52
