#include "platform/cups_printer.hpp"

#include <memory>

#include <cups/cups.h>
#include <fmt/format.h>

namespace pgw52 {
namespace {

constexpr int connect_wait_ms = 5000;
constexpr double answer_wait_s = 15.0;

struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

int give_up(http_t*, void*) { return 0; }  // a server that stops answering ends the request

Connection connect(std::string& message) {
  const std::string server = cups_server_name();
  int cancel = 0;
  http_t* http = httpConnect2(server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              connect_wait_ms, &cancel);
  if (!http) {
    message = fmt::format("El servidor de impresoras {} no responde", server);
    return nullptr;
  }
  httpSetTimeout(http, answer_wait_s, give_up, nullptr);
  return Connection(http);
}

struct DestFree {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

}  // namespace

std::string cups_server_name() {
  cupsSetServer(nullptr);  // read CUPS_SERVER and the client configuration afresh
  return cupsServer();
}

CupsAnswer cups_default_printer() {
  CupsAnswer a;
  Connection http = connect(a.message);
  if (!http) return a;
  Dest dest(cupsGetNamedDest(http.get(), nullptr, nullptr));
  const ipp_status_t status = cupsLastError();
  if (!dest && status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
    a.message = fmt::format("El servidor de impresoras no responde: {}", cupsLastErrorString());
    return a;
  }
  a.ok = true;
  if (dest) a.value = dest->name;
  return a;
}

CupsAnswer cups_find_printer(std::string_view name) {
  CupsAnswer a;
  Connection http = connect(a.message);
  if (!http) return a;
  const std::string n(name);
  Dest dest(cupsGetNamedDest(http.get(), n.c_str(), nullptr));
  if (!dest) {
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
      a.message = fmt::format("El servidor de impresoras no responde: {}", cupsLastErrorString());
    else
      a.message = fmt::format("La impresora \"{}\" no existe", n);
    return a;
  }
  a.ok = true;
  a.value = dest->name;
  return a;
}

CupsAnswer cups_print_pdf(std::string_view printer, const std::string& pdf,
                          std::string_view title, int copies) {
  CupsAnswer a = cups_find_printer(printer);
  if (!a.ok) return a;
  Connection http = connect(a.message);
  if (!http) {
    a.ok = false;
    return a;
  }
  cups_option_t* options = nullptr;
  int n = cupsAddOption("copies", std::to_string(copies < 1 ? 1 : copies).c_str(), 0, &options);
  n = cupsAddOption("document-format", "application/pdf", n, &options);
  const std::string t(title);
  a.job_id = cupsPrintFile2(http.get(), a.value.c_str(), pdf.c_str(), t.c_str(), n, options);
  cupsFreeOptions(n, options);
  if (a.job_id == 0) {
    a.ok = false;
    a.message = fmt::format("La impresora \"{}\" no acepto el trabajo: {}", a.value,
                            cupsLastErrorString());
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
  ipp_t* response = cupsDoRequest(http.get(), request, "/jobs/");
  if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    j.message = cupsLastErrorString();
    ippDelete(response);
    return j;
  }
  j.found = true;
  if (ipp_attribute_t* s = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) j.state = ippGetInteger(s, 0);
  if (ipp_attribute_t* c = ippFindAttribute(response, "copies", IPP_TAG_INTEGER)) j.copies = ippGetInteger(c, 0);
  ippDelete(response);
  return j;
}

}  // namespace pgw52
