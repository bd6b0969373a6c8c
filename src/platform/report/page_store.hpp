// The finished pages of a report kept on disk, so that they can be drawn again
// (PDF of the whole run, PNG of one page) without holding them in memory.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/report/page_model.hpp"

namespace pgw52 {

class PageStore {
 public:
  explicit PageStore(std::string path);  // starts an empty store, replacing any file of that name
  ~PageStore();

  void append(const Page& page);  // throws std::runtime_error naming the file on failure
  std::size_t size() const { return pages_; }

  // Calls `visit` with each stored page in order, one page in memory at a time;
  // `visit` returns false to stop early.
  void for_each(const std::function<bool(std::size_t number, const Page&)>& visit) const;

  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

 private:
  std::string path_;
  std::vector<char> buffer_;  // the file's stream buffer: room for a whole page
  std::FILE* file_ = nullptr;
  std::size_t pages_ = 0;
  mutable bool at_end_ = true;  // the file's position is its end (no page read since the last append)
};

}  // namespace pgw52
