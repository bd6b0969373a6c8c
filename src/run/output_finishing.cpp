#include "run/output_finishing.hpp"

#include <fmt/format.h>

#include "platform/messages.hpp"
#include "data/cp1252.hpp"
#include "platform/file_links.hpp"
#include "platform/report/report_engine.hpp"

namespace pgw52 {
namespace {

void tell(FinishingContext& ctx, std::string_view text) {
  if (ctx.tell_user) ctx.tell_user(text);
}

// The numbers of every finished page, from 1.
std::vector<std::size_t> every_page(const FinishingContext& ctx) {
  std::vector<std::size_t> pages(ctx.PREVIEWQUEUE.size());
  for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = i + 1;
  return pages;
}

// A page file that can be opened alone and holds at least one byte.
bool pagina_utilizable(TextFile& asc4, const std::string& name) {
  asc4.set_name(name);
  if (!asc4.open(Access::ReadOnly, Share::DenyAll)) return false;
  const bool filled = asc4.bytes() > 0;
  asc4.close();
  return filled;
}

// Writes the page list of the copies 1..count; a list this run cannot back is removed.
void escribir_lista(FinishingContext& ctx, Long count) {
  TextFile& asc4 = ctx.asc4;
  asc4.set_name(nombre_lista(ctx.tmpfile));
  if (count < 1) {
    asc4.remove();  // an earlier run's list would name pages that are not this run's
    return;
  }
  bool ok = asc4.open_replacing() && asc4.add(WKV_CABECERA);
  // The list is a text of the application: its names are in Windows-1252.
  for (Long k = 1; ok && k <= count; ++k) ok = asc4.add(to_cp1252(nombre_copia(ctx.tmpfile, k)));
  ok = asc4.close() && ok;
  if (!ok) {
    const std::string why = asc4.last_error();
    asc4.remove();
    ctx.result.list_error = trf("No se pudo escribir la lista de paginas {}: {}", asc4.name(), why);
    tell(ctx, ctx.result.list_error);
    return;
  }
  ctx.result.list = asc4.name();
}

void VISTA_PREVIA(FinishingContext& ctx, const std::string& pdf, Byte& imprimir) {
  ctx.preview.AttachPages(ctx.PREVIEWQUEUE, pdf);
  ctx.preview.SetOption(PREVIEW_OPEN_VIEWER);
  ctx.preview.SetOption(PREVIEW_LIST_PAGES);
  imprimir = ctx.preview.ShowPreview();
  ctx.preview.EndPreview();
}

void imprimir_paginas(FinishingContext& ctx, const std::string& pdf) {
  if (pdf.empty()) {
    tell(ctx, tr("No se pudo imprimir: el reporte no tiene paginas"));
    return;
  }
  const PrintResult r = ctx.printer.print_pdf(pdf, "PGW52");
  if (!r.ok) {
    ctx.result.print_error = r.message;
    tell(ctx, r.message);
    return;
  }
  std::string error;
  if (ctx.printer.print_to_file() && make_durable({ctx.printer.print_file()}, error) == 0) {
    ctx.result.print_error = trf("No se pudo imprimir: {}", error);
    tell(ctx, ctx.result.print_error);
    return;
  }
  ctx.result.printed = true;
  if (ctx.pages_output) ctx.pages_output(every_page(ctx));
}

}  // namespace

// The number has at least three digits: base "pago" and k = 7 give "pago007.wmf", k = 1000 gives
// "pago1000.wmf".
std::string nombre_copia(std::string_view tmpfile, Long k) { return fmt::format("{}{:03d}.wmf", clip(tmpfile), k); }

std::string nombre_lista(std::string_view tmpfile) { return fmt::format("{}.wkv", clip(tmpfile)); }

std::string nombre_copia_siguiente(std::string_view tmpfile, const FinishingResult& result, std::size_t finished) {
  const std::size_t waiting = finished > result.copied_entries ? finished - result.copied_entries : 0;
  std::string name = nombre_copia(tmpfile, result.copy_count + Long(waiting) + 1);
  return name.size() <= kPageNameLimit ? name : std::string();
}

void copiar_paginas_hechas(FinishingContext& ctx) {
  FinishingResult& result = ctx.result;
  const std::size_t first = result.copied_entries, last = ctx.PREVIEWQUEUE.size();
  if (last <= first) return;
  result.copies.resize(last);
  result.copy_errors.resize(last);
  std::vector<std::string> copies;
  std::vector<std::size_t> entry_of_copy;
  for (std::size_t i = first; i < last; ++i) {
    const std::string page(clip(ctx.PREVIEWQUEUE[i]));
    const std::string copy = nombre_copia(ctx.tmpfile, result.copy_count + Long(copies.size() + 1));
    // Written whole under its copy name by the report, which said so or failed.
    const bool in_place = page == copy;
    if (!in_place && !pagina_utilizable(ctx.asc4, page)) {
      result.copy_errors[i] = trf("La pagina {} esta vacia o no se puede leer", page);
      continue;
    }
    std::string error;
    // A finished page is never written again: its copy is a second name of the same file.
    if (!in_place && !link_file_replacing(page, copy, error)) {
      result.copy_errors[i] = trf("No se pudo copiar la pagina {}: {}", page, error);
      tell(ctx, result.copy_errors[i]);
      continue;
    }
    copies.push_back(copy);
    entry_of_copy.push_back(i);
  }
  // The pass's copies are made durable at once; a copy that is not takes no
  // number, and the next pass gives it to the next page.
  std::string error;
  const std::size_t count = make_durable(copies, error);
  for (std::size_t k = 0; k < copies.size(); ++k) {
    if (k < count)
      result.copies[entry_of_copy[k]] = copies[k];
    else
      result.copy_errors[entry_of_copy[k]] = trf("No se pudo copiar la pagina {}: {}", copies[count], error);
  }
  if (count < copies.size()) tell(ctx, result.copy_errors[entry_of_copy[count]]);
  result.copied_entries = last;
  result.copy_count += Long(count);
  if (ctx.pages_output && count > 0) {
    std::vector<std::size_t> pages;  // page numbers, from 1, of the copies on disk
    for (std::size_t k = 0; k < count; ++k) pages.push_back(entry_of_copy[k] + 1);
    ctx.pages_output(pages);
  }
}

Long copiar_paginas(FinishingContext& ctx) {
  copiar_paginas_hechas(ctx);
  escribir_lista(ctx, ctx.result.copy_count);
  return ctx.result.copy_count;
}

Byte FINALIZAR_SALIDA(FinishingContext& ctx) {
  ctx.report.end_page();
  ctx.output.before_preview(ctx);
  const std::string pdf = ctx.report.pages_pdf();
  Byte imprimir = 0;
  VISTA_PREVIA(ctx, pdf, imprimir);
  if (imprimir) imprimir_paginas(ctx, pdf);
  ctx.output.after_preview(ctx);
  ctx.report.close();
  ctx.PREVIEWQUEUE.clear();
  return imprimir;
}

}  // namespace pgw52
