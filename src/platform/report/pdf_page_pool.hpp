// Writes one-page PDFs, each with its page's metafile if asked, on worker
// threads while the run goes on, and gives back what became of each page in
// the order the pages were handed over.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/report/page_model.hpp"

namespace pgw52 {

class PdfPagePool {
 public:
  struct Drawn {
    Long key = 0;       // as handed over with the page
    std::string error;  // empty when the page's files are under their names
  };

  // `threads` workers, started with the first page; 0 = as many as the
  // machine has processors, up to eight.
  explicit PdfPagePool(std::size_t threads = 0);
  ~PdfPagePool();  // waits for every page handed over

  // The page, to be written as its metafile to `wmf_path` (write_wmf_page;
  // none for an empty path) and then as its PDF to `path` (write_pdf_page):
  // a page whose metafile or PDF cannot be written leaves neither. Waits while a few pages
  // per worker are still to be drawn, so that pages do not pile up.
  void draw(Long key, Page page, std::string path, std::string wmf_path = {});
  // The pages drawn, from the oldest not yet given back up to the first
  // still being drawn; with `wait`, every page handed over.
  std::vector<Drawn> take_drawn(bool wait);

  PdfPagePool(const PdfPagePool&) = delete;
  PdfPagePool& operator=(const PdfPagePool&) = delete;

 private:
  struct Job {
    Long key = 0;
    Page page;
    std::string path, wmf_path;
    bool done = false;
    std::string error;
  };
  void work();
  static std::string drawn(const Job& job);

  std::size_t threads_;
  std::mutex mutex_;
  std::condition_variable work_ready_, job_done_;
  std::deque<std::shared_ptr<Job>> jobs_;     // handed over, not yet given back, oldest first
  std::deque<std::shared_ptr<Job>> waiting_;  // not yet taken by a worker
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace pgw52
