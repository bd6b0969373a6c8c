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

namespace pgw52 {

// The report engine's side of the finishing.
struct ReportPages {
  virtual ~ReportPages() = default;
  virtual void end_page() = 0;              // finish the last page (adds it to PREVIEWQUEUE)
  virtual std::string pages_pdf() = 0;      // one PDF of every finished page, in order; "" if none
  virtual void close() = 0;
};

struct FinishingContext {
  std::string_view destino;                 // KVT:DESTINO
  std::string_view tmpfile;                 // KVT:TMPFILE
  std::vector<std::string>& PREVIEWQUEUE;   // full names of the page files, in page order
  ReportPages& report;
  PrintPreviewClass& preview;
  Printer& printer;
  TextFile& asc4;                           // the run's text file
  std::function<void()> ENVIAR_AVISOS;      // payment notices, "Email" only
  std::function<void(std::string_view)> tell_user;
  // Told which pages (numbers from 1) reached the destination: their copies
  // are on disk, or the printer or the print file took them.
  std::function<void(const std::vector<std::size_t>& pages)> pages_output = {};
};

// Destination words: "Disco" exactly, the others in any case; trailing blanks never count.
bool es_disco(std::string_view destino);
bool es_archivo(std::string_view destino);
bool es_metafile(std::string_view destino);
bool es_email(std::string_view destino);

// The header line of the page list.
inline constexpr std::string_view WKV_CABECERA =
    "#REPORT,AT(271,479,7927,10063),PAPER(PAPER:USER,8500,11000)#DETAIL,AT()";

// Name of page copy k: the base, k with at least three digits, ".wmf".
std::string nombre_copia(std::string_view tmpfile, Long k);
// Name of the page list: the base followed by ".wkv".
std::string nombre_lista(std::string_view tmpfile);

// Printer of the run before the work starts: for "Disco" the printer of
// KVT:GENPRINT becomes current and prints into the file KVT:TMPFILE (and
// stays so after the run); for every destination the copies are set.
// Returns the former printer's name for KVT:SAVPRINTER ("" when not "Disco").
std::string preparar_impresora(Printer& printer, std::string_view destino, std::string_view genprint,
                               std::string_view tmpfile, Short ncopias);

// "Archivo": the ".kvt" file is created empty and stays open for reading and
// writing, others may only read it, until the finishing closes it.
bool abrir_archivo_kvt(TextFile& asc4, std::string_view tmpfile);

// Copies the page files for "MetaFile"/"Email" and writes their page list;
// returns the count of copied pages.
Long copiar_paginas(FinishingContext& ctx);

// The finishing itself, after the order cycle; returns the print decision.
// Closing the relation managers and leaving the run are the caller's.
Byte FINALIZAR_SALIDA(FinishingContext& ctx);

}  // namespace pgw52
