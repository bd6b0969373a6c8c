// Talk with the print server (CUPS): the server named by the CUPS_SERVER
// environment or the client's configuration, reached with a bounded wait so
// that a server that does not answer gives a message instead of a hang.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pgw52 {

struct CupsAnswer {
  bool ok = false;
  std::string value;    // printer name, for the look-ups
  int job_id = 0;       // for a submitted job
  std::string message;  // why it failed, ready to show to the user
};

// Default printer of the server; ok with an empty value when none is set.
CupsAnswer cups_default_printer();
// ok when the server knows a printer of that name.
CupsAnswer cups_find_printer(std::string_view name);
// Sends a PDF file as one job with the given number of copies.
CupsAnswer cups_print_pdf(std::string_view printer, const std::string& pdf, std::string_view title, int copies);

struct CupsPrinters {
  bool ok = false;
  std::vector<std::string> names;  // in the server's order
  std::string message;             // why the server could not be asked
};
// The printers the server knows.
CupsPrinters cups_printers();

struct CupsJob {
  bool found = false;
  int state = 0;   // IPP job-state: 3 pending .. 9 completed
  int copies = 0;  // copies the job asked for
  std::string message;
};
CupsJob cups_job(int job_id);

// Name of the server the look-ups go to (a host or a socket path).
std::string cups_server_name();

// How long the server may take to answer one request before the request is
// given up (15 seconds unless set).
void set_cups_answer_wait(double seconds);

}  // namespace pgw52
