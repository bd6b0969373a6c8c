// pgw52_floor: the database floor of a check run. It does the run's database
// work for every selected order, with bare prepared statements on the same
// file with the same durability, and nothing else.
//   pgw52_floor --db FILE --orders FILE --mode print|post [--pages BASE --page-sizes FILE]
// With --pages it also writes the run's page output: per page the bytes of
// the run's page copy (one count a line in --page-sizes) under BASE001.wmf,
// ..., made durable in one pass, and their list BASE.wkv (floor_pages.hpp).
// Prints "floor: N orders, S s" and exits 1 when an order could not be done.
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "floor_database.hpp"
#include "floor_order.hpp"
#include "floor_pages.hpp"

namespace {

struct FloorArgs {
  std::string db, orders, mode = "print", pages, page_sizes;
};

FloorArgs parse(int argc, char** argv) {
  FloorArgs a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--db")
      a.db = value;
    else if (arg == "--orders")
      a.orders = value;
    else if (arg == "--mode")
      a.mode = value;
    else if (arg == "--pages")
      a.pages = value;
    else if (arg == "--page-sizes")
      a.page_sizes = value;
    else
      throw std::invalid_argument("unknown argument " + arg);
  }
  if (a.db.empty() || a.orders.empty() || (a.mode != "print" && a.mode != "post") ||
      a.pages.empty() != a.page_sizes.empty())
    throw std::invalid_argument(
        "usage: pgw52_floor --db FILE --orders FILE --mode print|post [--pages BASE --page-sizes FILE]");
  return a;
}

// The consecutives of a selection file: one KIND:CNS a line.
std::vector<std::string> read_selection(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> cns;
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    if (!line.empty()) cns.push_back(colon == std::string::npos ? line : line.substr(colon + 1));
  }
  return cns;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const FloorArgs a = parse(argc, argv);
    const std::vector<std::string> selection = read_selection(a.orders);
    pgw52::bench::FloorDatabase db(a.db);
    pgw52::bench::FloorOrder order(db, a.mode == "post");
    std::optional<pgw52::bench::FloorPages> pages;
    if (!a.pages.empty()) pages.emplace(a.pages, a.page_sizes, selection.size());
    const auto start = std::chrono::steady_clock::now();
    std::size_t failed = 0, done = 0;
    for (const std::string& cns : selection) {
      if (!order.run(cns)) ++failed;
      if (pages) pages->after_order(++done);
    }
    if (pages) pages->finish();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << "floor: " << selection.size() << " orders, " << took.count() << " s, " << order.bytes_read()
              << " bytes read";
    if (pages) std::cout << ", " << pages->pages() << " pages";
    std::cout << "\n";
    if (failed) {
      std::cerr << "pgw52_floor: " << failed << " orders not found or not sound\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "pgw52_floor: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
