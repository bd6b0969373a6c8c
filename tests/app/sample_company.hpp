// A fresh folder holding a sample company database made by
// `pgw52 init --db F --demo`, for runs of the command against it, with direct
// SQL access for setting up cases and checking what the runs left.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/pgw52_process.hpp"

namespace pgw52::e2e {

using Rows = std::vector<std::vector<std::string>>;

class SampleCompany {
 public:
  SampleCompany();  // fails the test (throws) when init does not succeed
  ~SampleCompany();
  SampleCompany(const SampleCompany&) = delete;
  SampleCompany& operator=(const SampleCompany&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::string db() const { return (folder_ / "empresa.db").string(); }
  // KVT:TMPFILE for a run: a base name inside the folder.
  std::string base(const std::string& name = "cheques") const { return (folder_ / name).string(); }

  // `pgw52 run --db DB` with the sample user, application and company, then `args`.
  std::vector<std::string> run_args(const std::vector<std::string>& args) const;
  Outcome run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) const;

  void sql(const std::string& statements) const;
  Rows query(const std::string& select) const;
  std::string scalar(const std::string& select) const;
  std::vector<std::string> rru() const;  // RRU:MENSAJE lines in the order written

 private:
  std::filesystem::path folder_;
};

// Runs statements on an SQLite file, creating it if missing.
void run_sql(const std::string& path, const std::string& statements);
// Every table of an SQLite file with all its rows, as text, for "unchanged" checks.
std::string database_dump(const std::string& path);
// Every file below `folder`, as relative names, sorted.
std::vector<std::string> files_below(const std::filesystem::path& folder);
// Lines of a text, without their ends.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace pgw52::e2e
