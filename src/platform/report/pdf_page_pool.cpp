#include "platform/report/pdf_page_pool.hpp"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <system_error>

#include "platform/report/cairo_page_renderer.hpp"
#include "platform/report/font_library.hpp"
#include "platform/report/wmf_page_writer.hpp"

namespace pgw52 {
namespace {

constexpr std::size_t kMostWorkers = 8;
constexpr std::size_t kWaitingPerWorker = 2;

std::size_t worker_count(std::size_t asked) {
  if (asked != 0) return asked;
  // hardware_concurrency() may return 0, which the clamp turns into 1; 16 processors give 8
  // workers.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
}

}  // namespace

PdfPagePool::PdfPagePool(std::size_t threads) : threads_(worker_count(threads)) {}

PdfPagePool::~PdfPagePool() {
  {
    // Set under the lock, so no worker can miss the change between testing its condition and going
    // to sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void PdfPagePool::draw(Long key, Page page, std::string path, std::string wmf_path) {
  auto job = std::make_shared<Job>();
  job->key = key;
  job->page = std::move(page);
  job->path = std::move(path);
  job->wmf_path = std::move(wmf_path);
  std::unique_lock lock(mutex_);
  if (workers_.empty()) {
    // The fonts are set up before any worker draws with them.
    FontLibrary::shared();
    try {
      for (std::size_t i = 0; i < threads_; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // as many workers as the system gives; with none, the page is drawn here
    }
  }
  if (workers_.empty()) {
    lock.unlock();
    std::string error = drawn(*job);
    lock.lock();
    job->page = Page{};
    job->error = std::move(error);
    job->done = true;
    jobs_.push_back(std::move(job));
    return;
  }
  job_done_.wait(lock, [this] { return waiting_.size() < threads_ * kWaitingPerWorker; });
  jobs_.push_back(job);
  waiting_.push_back(std::move(job));
  lock.unlock();
  work_ready_.notify_one();
}

std::vector<PdfPagePool::Drawn> PdfPagePool::take_drawn(bool wait) {
  std::vector<Drawn> out;
  std::unique_lock lock(mutex_);
  if (wait)
    job_done_.wait(lock, [this] { return std::all_of(jobs_.begin(), jobs_.end(), [](auto& j) { return j->done; }); });
  // Stops at the first unfinished page: with pages 1 and 3 done but not 2, only 1 is given back.
  while (!jobs_.empty() && jobs_.front()->done) {
    out.push_back({jobs_.front()->key, std::move(jobs_.front()->error)});
    jobs_.pop_front();
  }
  return out;
}

// The page written to its files: empty, or why it could not be.
std::string PdfPagePool::drawn(const Job& job) {
  bool wmf_written = false;
  try {
    if (!job.wmf_path.empty()) {
      write_wmf_page(job.page, job.wmf_path);
      wmf_written = true;
    }
    write_pdf_page(job.page, job.path, FontLibrary::shared());
  } catch (const std::exception& e) {
    // A page is given back with both its files or with neither.
    if (wmf_written) ::unlink(job.wmf_path.c_str());
    return e.what();
  }
  return {};
}

void PdfPagePool::work() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;  // stopping, and every page is drawn
      job = std::move(waiting_.front());
      waiting_.pop_front();
    }
    job_done_.notify_all();  // room for one more page
    std::string error = drawn(*job);
    {
      std::lock_guard lock(mutex_);
      // Frees the page now, as the job itself stays in jobs_ until take_drawn() collects it.
      job->page = Page{};
      job->error = std::move(error);
      job->done = true;
    }
    job_done_.notify_all();
  }
}

}  // namespace pgw52
