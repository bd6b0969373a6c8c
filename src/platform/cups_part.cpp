/*
 * Offers the CUPS printing functions through the CupsPart interface, each method passing its
 * arguments straight on.
 */
#include "platform/cups_part.hpp"

namespace pgw52 {
namespace {

class CupsClientPart final : public CupsPart {
 public:
  CupsAnswer default_printer() const override { return cups_default_printer(); }
  CupsAnswer find_printer(std::string_view name) const override { return cups_find_printer(name); }
  CupsAnswer print_pdf(std::string_view printer, const std::string& pdf, std::string_view title,
                       int copies) const override {
    return cups_print_pdf(printer, pdf, title, copies);
  }
  std::string server_name() const override { return cups_server_name(); }
};

}  // namespace
}  // namespace pgw52

extern "C" const pgw52::CupsPart* pgw52_cups_part() {
  // Built on the first call and kept until the program ends; callers share this one object and
  // must not delete it.
  static const pgw52::CupsClientPart part;
  return &part;
}
