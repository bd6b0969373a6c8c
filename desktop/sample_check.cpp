#include "sample_check.hpp"

#include <map>
#include <string>

#include "data/cp1252.hpp"
#include "document/check_fields.hpp"
#include "document/check_report_layout.hpp"
#include "orders/payee.hpp"
#include "platform/report/band_placer.hpp"

namespace pgw52::desktop {
namespace {

// A sample order of 1,900,000 to a supplier, on 22 December 2026, with the
// check's fields filled by the same routines as a run's: the figures between
// their guards, the amount in words on its two lines, the date, the payee
// line, and a voucher of two accounting lines.
struct SampleOrder final : FieldBinding {
  std::map<std::string, FieldValue, std::less<>> fields;

  SampleOrder() {
    const std::string payee = to_cp1252("PROVEEDOR DE MUESTRA S.A.S.");
    CheckDate date;
    Real amount = 0;
    Str<100> words1, words2;
    Str<18> figures;
    CAMPOS_CHEQUE(day_number(2026, 12, 22), 1900000, date, amount, words1, words2, figures);
    text("VLRNET", figures.str());
    text("LINMNT1", words1.str());
    text("LINMNT2", words2.str());
    text("RPT:ANOPAG", date.ANOPAG.str());
    text("RPT:MESPAG", date.MESPAG.str());
    text("RPT:DIAPAG", date.DIAPAG.str());
    text("LOC:RAZONSOCIAL", payee_line(payee));
    text("LOC:DSC_TERCERO", payee);
    text("PRO:NIT", "900123456-7");
    text("LOC:N_CBTE", "1");
    text("LOC:BCO_DESCRIPCION", "BANCO DE MUESTRA");
    text("CIGD:CTA_BCO", "0123456789");
    text("LOC:N_CHEQUE", "0000123");
    text("LOC:CBTE_CNT", "1 - 0000123");
    text("LOC:CUENTA[1]", "11100501");
    text("LOC:DCS_CUE[1]", "BANCO DE MUESTRA");
    fields["LOC:VR_CUENTA[1]"] = FieldValue{"", amount, true};
    text("LOC:TIPO[1]", "CR");
    text("LOC:CUENTA[2]", "23359501");
    text("LOC:DCS_CUE[2]", "PROVEEDORES NACIONALES");
    fields["LOC:VR_CUENTA[2]"] = FieldValue{"", amount, true};
    text("LOC:TIPO[2]", "DB");
    text("LOC:DESCRIPCION2[1]", "PAGO DE MUESTRA");
    text("CIG:USUARIO", "tesorero");
  }
  void text(const std::string& field, std::string value) { fields[field] = FieldValue{std::move(value)}; }
  FieldValue value(std::string_view field) const override {
    const auto it = fields.find(field);
    return it == fields.end() ? FieldValue{} : it->second;
  }
};

}  // namespace

Page sample_check_page(FontLibrary& fonts) {
  const ReportLayout& layout = check_report_layout();
  Page page;
  page.width = layout.paper_width;
  page.height = layout.paper_height;
  place_band(layout, kCheckDetailBand, SampleOrder{}, std::nullopt, fonts, layout.area_left, layout.area_top, page);
  return page;
}

}  // namespace pgw52::desktop
