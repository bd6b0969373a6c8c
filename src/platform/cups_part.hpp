// The part of the printer that talks with the print server through the CUPS
// client library. The pgw52 program loads it from a module of its own the
// first time it prints or asks for a printer, so that a run to files never
// maps that library; the tests and the desktop have it linked in.
#pragma once

#include <string>
#include <string_view>

#include "platform/cups_printer.hpp"

namespace pgw52 {

class CupsPart {
 public:
  virtual ~CupsPart() = default;
  // See cups_default_printer, cups_find_printer, cups_print_pdf and cups_server_name.
  virtual CupsAnswer default_printer() const = 0;
  virtual CupsAnswer find_printer(std::string_view name) const = 0;
  virtual CupsAnswer print_pdf(std::string_view printer, const std::string& pdf, std::string_view title,
                               int copies) const = 0;
  virtual std::string server_name() const = 0;
};

// The part of this process; throws ModuleFault when its module cannot be loaded.
const CupsPart& cups_part();

}  // namespace pgw52

// The module's one entry: the part it holds.
extern "C" const pgw52::CupsPart* pgw52_cups_part();
