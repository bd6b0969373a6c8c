// What each destination does with a run's output: one implementation per
// destination, made by make_output from the destination the user chose. A
// new destination is one more implementation and its line in make_output.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/destination.hpp"
#include "data/fields.hpp"
#include "platform/printer.hpp"
#include "platform/textfile.hpp"

namespace pgw52 {

struct FinishingContext;

// The destination's own file, made before the first order.
enum class RunFile { None, Opened, Failed };

class DestinationOutput {
 public:
  explicit DestinationOutput(Destination destination) : destination_(std::move(destination)) {}
  virtual ~DestinationOutput() = default;
  DestinationOutput(const DestinationOutput&) = delete;
  DestinationOutput& operator=(const DestinationOutput&) = delete;

  const Destination& destination() const { return destination_; }

  // The printer before the work starts; the copies are set for every
  // destination. Returns the former printer's name when the destination
  // changes the printer (for KVT:SAVPRINTER), nothing otherwise.
  virtual std::optional<std::string> prepare_printer(Printer& printer, std::string_view genprint,
                                                     std::string_view tmpfile, Short copies);
  // The printer that takes the run's pages, whose calibration draws them.
  virtual std::string printer_name(const Printer& printer, std::string_view genprint) const;
  // The destination's own file next to the output base, made before the first order.
  virtual RunFile open_run_file(TextFile& asc4, std::string_view tmpfile);
  // Pages finished while the orders go on.
  virtual void pages_finished(FinishingContext& ctx);
  // After the last page, before the preview.
  virtual void before_preview(FinishingContext& ctx);
  // After the preview and the printing.
  virtual void after_preview(FinishingContext& ctx);

 private:
  Destination destination_;
};

// The preview, then the current printer: "Impresora" and any word the device
// choice does not know.
std::unique_ptr<DestinationOutput> make_printer_output(Destination destination);
// "Disco": the printer of KVT:GENPRINT printing into the file KVT:TMPFILE.
std::unique_ptr<DestinationOutput> make_disk_output(Destination destination);
// "Archivo": the empty ".kvt" file, open for the whole run.
std::unique_ptr<DestinationOutput> make_file_output(Destination destination);
// "MetaFile": numbered page copies and their page list.
std::unique_ptr<DestinationOutput> make_page_copies_output(Destination destination);
// "Email": the page copies, then the payment notices.
std::unique_ptr<DestinationOutput> make_email_output(Destination destination);

std::unique_ptr<DestinationOutput> make_output(const Destination& destination);

}  // namespace pgw52
