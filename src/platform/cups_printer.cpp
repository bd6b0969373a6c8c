/*
 * Asks the print server for its default printer, a printer by name, the list of printers or a job,
 * and submits PDF files. A look-up connects, builds an IPP request, sends it, reads the answer's
 * status and fills a result struct whose message says what failed. Printing looks the printer up
 * first and then submits over a second connection. Connections close when the call that made them
 * returns, and all of them take their answer wait from one shared variable.
 */
#include "platform/cups_printer.hpp"

#include "platform/messages.hpp"

#include <memory>

#include <cups/cups.h>
#include <fmt/format.h>

namespace pgw52 {
namespace {

constexpr int connect_wait_ms = 5000;
// In seconds, while the connect wait above is in milliseconds. A change reaches only connections
// made after it, since connect hands the value over once.
double answer_wait_s = 15.0;

struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

int give_up(http_t*, void*) { return 0; }  // a server that stops answering ends the request

// Null with message filled when no connection is made; callers then return their result as it
// stands, still marked as unsuccessful.
Connection connect(std::string& message) {
  const std::string server = cups_server_name();
  int cancel = 0;
  http_t* http =
      httpConnect2(server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connect_wait_ms, &cancel);
  if (!http) {
    message = trf("El servidor de impresoras {} no responde", server);
    return nullptr;
  }
  httpSetTimeout(http, answer_wait_s, give_up, nullptr);
  return Connection(http);
}

struct IppDelete {
  void operator()(ipp_t* r) const { ippDelete(r); }
};
using Response = std::unique_ptr<ipp_t, IppDelete>;

// Status of an answer; a request that got no answer at all counts as the
// service being unavailable.
ipp_status_t answer_status(ipp_t* response) {
  return response ? ippGetStatusCode(response) : IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

// Uses cupsServer and not cups_server_name, which would read the configuration again and could
// name another server than the one just asked.
std::string no_answer(ipp_status_t status) {
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
    return trf("El servidor de impresoras {} no responde", cupsServer());
  return trf("El servidor de impresoras respondio con un error: {}", ippErrorString(status));
}

}  // namespace

// Zero, a negative number or NaN brings back the 15 seconds.
void set_cups_answer_wait(double seconds) { answer_wait_s = seconds > 0 ? seconds : 15.0; }

std::string cups_server_name() {
  cupsSetServer(nullptr);  // read CUPS_SERVER and the client configuration afresh
  return cupsServer();
}

CupsAnswer cups_default_printer() {
  CupsAnswer a;
  Connection http = connect(a.message);
  if (!http) return a;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  // cupsDoRequest frees the request whether or not it succeeds, so request must not be used or
  // deleted after this; the response is ours to delete.
  Response response(cupsDoRequest(http.get(), request, "/"));
  const ipp_status_t status = answer_status(response.get());
  // Must come before the range check below: the success statuses end at 0x0007 and not found is
  // 0x0406, so it would otherwise be reported as a failure.
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return a.ok = true, a;  // no default printer
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    a.message = no_answer(status);
    return a;
  }
  a.ok = true;
  if (ipp_attribute_t* n = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME))
    a.value = ippGetString(n, 0, nullptr);
  return a;
}

CupsAnswer cups_find_printer(std::string_view name) {
  CupsAnswer a;
  Connection http = connect(a.message);
  if (!http) return a;
  const std::string n(name);
  char uri[HTTP_MAX_URI];
  // Escapes the name, so that "Sala 2" gives the path /printers/Sala%202. The host can stay fixed
  // because the connection decides which server is asked.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", n.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  Response response(cupsDoRequest(http.get(), request, "/"));
  const ipp_status_t status = answer_status(response.get());
  if (status == IPP_STATUS_ERROR_NOT_FOUND) {
    a.message = trf("La impresora \"{}\" no existe", n);
  } else if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    a.message = no_answer(status);
  } else {
    a.ok = true;
    a.value = n;
  }
  return a;
}

CupsAnswer cups_print_pdf(std::string_view printer, const std::string& pdf, std::string_view title, int copies) {
  // The look-up's result is reused for the submission: value names the destination, and ok is
  // already true, so each failure from here on has to set it back to false.
  CupsAnswer a = cups_find_printer(printer);
  if (!a.ok) return a;
  Connection http = connect(a.message);
  if (!http) {
    a.ok = false;
    return a;
  }
  cups_option_t* options = nullptr;
  // cupsAddOption returns the new number of options, which the next call and the submission need.
  // A copy count of 0 or -3 is sent as 1.
  int n = cupsAddOption("copies", std::to_string(copies < 1 ? 1 : copies).c_str(), 0, &options);
  n = cupsAddOption("document-format", "application/pdf", n, &options);
  const std::string t(title);
  a.job_id = cupsPrintFile2(http.get(), a.value.c_str(), pdf.c_str(), t.c_str(), n, options);
  cupsFreeOptions(n, options);
  if (a.job_id == 0) {
    a.ok = false;
    a.message = trf("La impresora \"{}\" no acepto el trabajo: {}", a.value, cupsLastErrorString());
  }
  return a;
}

CupsJob cups_job(int job_id) {
  CupsJob j;
  Connection http = connect(j.message);
  if (!http) return j;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  Response response(cupsDoRequest(http.get(), request, "/jobs/"));
  const ipp_status_t status = answer_status(response.get());
  // A job number the server refuses ends here too: found stays false and the message carries the
  // server's error.
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    j.message = no_answer(status);
    return j;
  }
  j.found = true;
  if (ipp_attribute_t* s = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM)) j.state = ippGetInteger(s, 0);
  if (ipp_attribute_t* n = ippFindAttribute(response.get(), "copies", IPP_TAG_INTEGER)) j.copies = ippGetInteger(n, 0);
  return j;
}

CupsPrinters cups_printers() {
  CupsPrinters p;
  Connection http = connect(p.message);
  if (!http) return p;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  Response response(cupsDoRequest(http.get(), request, "/"));
  const ipp_status_t status = answer_status(response.get());
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return p.ok = true, p;  // no printer at all
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    p.message = no_answer(status);
    return p;
  }
  p.ok = true;
  // The response itself keeps the search position, so another attribute search on it inside this
  // loop would make names be skipped or repeated.
  for (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME); a;
       a = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME))
    p.names.emplace_back(ippGetString(a, 0, nullptr));
  return p;
}

}  // namespace pgw52
