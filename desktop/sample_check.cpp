/*
 * Lays out one check with made-up values through the same report layout and band placement that
 * check_report_layout() describes, on a page of that layout's paper size. SampleValues answers the
 * layout's field names from a fixed table.
 */
#include "sample_check.hpp"

#include <map>
#include <string>

#include "data/cp1252.hpp"
#include "document/check_report_layout.hpp"
#include "platform/report/band_placer.hpp"

namespace pgw52::desktop {
namespace {

// Values that fill every box of the check region the way a real check does.
struct SampleValues final : FieldBinding {
  std::map<std::string, std::string, std::less<>> texts = {
      {"VLRNET", "**1,900,000.00**"},
      {"RPT:ANOPAG", "2026"},
      {"RPT:MESPAG", "12"},
      {"RPT:DIAPAG", "23"},
      {"LOC:RAZONSOCIAL", "*** PROVEEDOR DE MUESTRA S.A.S. ***"},
      {"LINMNT1", "UN MILLÓN NOVECIENTOS MIL PESOS M/CTE.********"},
      {"LINMNT2", "**************************************"},
      {"LOC:DSC_TERCERO", "PROVEEDOR DE MUESTRA S.A.S."},
      {"LOC:BENEFICIARIO", "PROVEEDOR DE MUESTRA S.A.S."},
      {"PRO:NIT", "900123456"},
      {"LOC:N_CHEQUE", "0000123"},
      {"LOC:BCO_DESCRIPCION", "BANCO DE MUESTRA"},
      {"CIGD:CTA_BCO", "0123456789"},
      {"LOC:N_CBTE", "1"},
  };
  // A field missing from the table gives an empty value instead of an error, so a box added to the
  // layout stays blank until it gets an entry. The texts are written in UTF-8 and converted to
  // cp1252 here.
  FieldValue value(std::string_view field) const override {
    const auto it = texts.find(field);
    return it == texts.end() ? FieldValue{} : FieldValue{to_cp1252(it->second)};
  }
};

}  // namespace

Page sample_check_page(FontLibrary& fonts) {
  const ReportLayout& layout = check_report_layout();
  Page page;
  page.width = layout.paper_width;
  page.height = layout.paper_height;
  place_band(layout, kCheckDetailBand, SampleValues{}, std::nullopt, fonts, layout.area_left, layout.area_top, page);
  return page;
}

}  // namespace pgw52::desktop
