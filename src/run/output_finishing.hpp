// Output finishing of a check run: the finished pages reach the destination
// the user chose (numbered page copies and their page list for "MetaFile" and
// "Email", the preview and printing for every destination, the ".kvt" file of
// "Archivo", the payment notices of "Email").
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/fields.hpp"
#include "platform/preview.hpp"
#include "platform/printer.hpp"
#include "platform/textfile.hpp"
#include "run/destination_output.hpp"

namespace pgw52 {

// The report engine's side of the finishing.
struct ReportPages {
  virtual ~ReportPages() = default;
  virtual void end_page() = 0;          // finish the last page (adds it to PREVIEWQUEUE)
  virtual std::string pages_pdf() = 0;  // one PDF of every finished page, in order; "" if none
  virtual void close() = 0;
};

// What became of the pages: the run tells from it which committed orders'
// checks reached their destination.
struct FinishingResult {
  std::vector<std::string> copies;       // per PREVIEWQUEUE entry: the name of its page copy, "" for none
  std::vector<std::string> copy_errors;  // per PREVIEWQUEUE entry: why it has no copy
  std::string list;                      // the page list written, "" when none
  std::string list_error;                // why the page list could not be written
  bool printed = false;                  // the pages were released to the printer (or its file)
  std::string print_error;               // why printing that was asked for failed
  std::size_t copied_entries = 0;        // PREVIEWQUEUE entries the page copies have gone through
  Long copy_count = 0;                   // page copies on disk, numbered 1..copy_count
};

struct FinishingContext {
  DestinationOutput& output;               // what the chosen destination does with the pages
  std::string_view tmpfile;                // KVT:TMPFILE as the file system names it (UTF-8)
  std::vector<std::string>& PREVIEWQUEUE;  // full names of the page files, in page order
  ReportPages& report;
  PrintPreviewClass& preview;
  Printer& printer;
  TextFile& asc4;                                   // the run's text file
  std::function<void()> ENVIAR_AVISOS;              // payment notices, "Email" only
  std::function<void(std::string_view)> tell_user;  // a note on the run's console (UTF-8)
  FinishingResult result{};                         // filled by the finishing; names and reasons in UTF-8
  // Told which pages (numbers from 1) reached the destination: their copies
  // are on disk, or the printer or the print file took them.
  std::function<void(const std::vector<std::size_t>& pages)> pages_output = {};
};

// The header line of the page list.
inline constexpr std::string_view WKV_CABECERA =
    "#REPORT,AT(271,479,7927,10063),PAPER(PAPER:USER,8500,11000)#DETAIL,AT()";

// Name of page copy k: the base, k with at least three digits, ".wmf".
std::string nombre_copia(std::string_view tmpfile, Long k);
// Name of the page list: the base followed by ".wkv".
std::string nombre_lista(std::string_view tmpfile);

// The copy name that the next finished page takes if every one of the
// `finished` pages before it reaches the disk, so that the report can write
// the page there at once and the copy pass finds it in place; "" where that
// name does not fit a PREVIEWQUEUE entry (the page then goes through the
// page folder).
std::string nombre_copia_siguiente(std::string_view tmpfile, const FinishingResult& result, std::size_t finished);

// One pass of the page copies: the pages finished since the last pass are
// copied (a page the report wrote under its copy name already is taken as it
// is) and made durable together, and the pages that reached the disk are
// told at once, while the run goes on.
void copiar_paginas_hechas(FinishingContext& ctx);

// The last pass of the page copies, then their page list; returns the count
// of copied pages.
Long copiar_paginas(FinishingContext& ctx);

// The finishing itself, after the order cycle; returns the print decision.
// Closing the relation managers and leaving the run are the caller's.
Byte FINALIZAR_SALIDA(FinishingContext& ctx);

}  // namespace pgw52
