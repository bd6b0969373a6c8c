// The page output of the floor: per page the same number of bytes as the
// run's page copy, written once into an unnamed file and given the copy's
// name when complete, all of them made durable in one pass of the file
// system (syncfs) at the end, then the page list naming them, replaced whole
// and on disk. This is the least a run must do for pages that reach a folder
// whole and durable; the bytes themselves are not a metafile.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pgw52::bench {

class FloorPages {
 public:
  // `base` is the output's base name (the copies are BASE001.wmf, ...);
  // `sizes_file` holds one byte count a line, one line per page, in order.
  FloorPages(std::string base, const std::string& sizes_file, std::size_t orders);
  // After order `done` (from 1) of the selection: the pages that the run has
  // finished by then.
  void after_order(std::size_t done);
  // The pages on disk and their list written; throws std::runtime_error.
  void finish();
  std::size_t pages() const { return sizes_.size(); }

 private:
  void write_page(std::size_t number);

  std::string base_, folder_;
  std::vector<std::size_t> sizes_;
  std::vector<std::string> names_;
  std::size_t orders_ = 0;
  std::string bytes_;  // the bytes of every page: the first N of them
};

}  // namespace pgw52::bench
