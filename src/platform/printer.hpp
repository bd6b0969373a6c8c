// Printer settings of the process: the current printer, printing into a
// file, the number of copies, and the release of a PDF of pages under those
// settings. The settings outlive a run; a run that switches them leaves them
// switched.
#pragma once

#include <string>
#include <string_view>

namespace pgw52 {

struct PrintResult {
  bool ok = false;
  int job_id = 0;       // job number on the print server; 0 when printed into a file
  std::string message;  // why it failed, ready to show to the user
};

class Printer {
 public:
  // The printer chosen with select(), else the print server's default;
  // empty when there is none or the server does not answer.
  std::string current_name() const;
  // Makes the named printer current (it is looked up when something is printed).
  void select(std::string_view name);
  const std::string& selected() const { return selected_; }

  // Printing into a file: the pages, as PDF, go into print_file() instead of
  // to the print server, once per copy.
  void set_print_to_file(bool on) { to_file_ = on; }
  bool print_to_file() const { return to_file_; }
  void set_print_file(std::string_view path) { file_ = path; }
  const std::string& print_file() const { return file_; }

  void set_copies(int n) { copies_ = n < 1 ? 1 : n; }  // below 1 means one copy
  int copies() const { return copies_; }

  // Releases the PDF of pages to the current printer with the copies set.
  PrintResult print_pdf(const std::string& pdf, std::string_view title) const;

 private:
  PrintResult print_into_file(const std::string& pdf) const;

  std::string selected_;
  bool to_file_ = false;
  std::string file_;
  int copies_ = 1;
};

// The printer settings of this process.
Printer& process_printer();

}  // namespace pgw52
