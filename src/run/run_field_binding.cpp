/*
 * Gives the report's controls the current value of a field by its name, through the references
 * held in ReportFields. An indexed name is split first and looked up among the LOC arrays; other
 * names go through the plain comparisons. No value is kept between calls, so the referenced data
 * must outlive the binding.
 */
#include "run/run_field_binding.hpp"

#include <charconv>
#include <stdexcept>

namespace pgw52 {
namespace {

// A text value carries 0 as its number and false in the flag that LOC:VR_CUENTA sets to true.
FieldValue text(std::string_view s) { return {std::string(s), 0, false}; }

// "LOC:CUENTA[3]" gives name "LOC:CUENTA" and index 2 (from 0).
bool split_index(std::string_view field, std::string_view& name, std::size_t& index) {
  const auto open = field.find('[');
  // Finding '[' proves the field is not empty, so back() may be called only after that test.
  if (open == std::string_view::npos || field.back() != ']') return false;
  name = field.substr(0, open);
  std::size_t n = 0;
  // Leaves out both brackets: "LOC:CUENTA[3]" has 13 characters with '[' at 10, so one digit
  // remains. Index 0 or no digits gives false; name is already set by then and counts only on
  // true.
  const auto digits = field.substr(open + 1, field.size() - open - 2);
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (r.ec != std::errc() || n < 1) return false;
  index = n - 1;
  return true;
}

template <class Array>
const auto& element(const Array& a, std::size_t i, std::string_view field) {
  // Throws rather than reading past the array; i is from 0 here, while the message shows the field
  // as the report wrote it.
  if (i >= a.size()) throw std::out_of_range("report field out of range: " + std::string(field));
  return a[i];
}

}  // namespace

FieldValue RunFieldBinding::value(std::string_view field) const {
  const LOC_Record& L = f_.LOC;
  std::string_view name;
  std::size_t i = 0;
  // An indexed name outside this list falls through to the throw at the end, as does an array name
  // without its index.
  if (split_index(field, name, i)) {
    if (name == "LOC:CUENTA") return text(element(L.CUENTA, i, field).view());
    if (name == "LOC:DCS_CUE") return text(element(L.DCS_CUE, i, field).view());
    if (name == "LOC:VR_CUENTA") return {{}, element(L.VR_CUENTA, i, field), true};
    if (name == "LOC:TIPO") return text(element(L.TIPO, i, field).view());
    if (name == "LOC:DESCRIPCION2") return text(element(L.DESCRIPCION2, i, field).view());
    if (name == "LOC:OBSERVACIONES") return text(element(L.OBSERVACIONES, i, field).view());
  }
  if (field == "VLRNET") return text(f_.VLRNET.view());
  if (field == "LINMNT1") return text(f_.LINMNT1.view());
  if (field == "LINMNT2") return text(f_.LINMNT2.view());
  if (field == "RPT:ANOPAG") return text(f_.RPT.ANOPAG.view());
  if (field == "RPT:MESPAG") return text(f_.RPT.MESPAG.view());
  if (field == "RPT:DIAPAG") return text(f_.RPT.DIAPAG.view());
  if (field == "LOC:RAZONSOCIAL") return text(L.RAZONSOCIAL.view());
  if (field == "LOC:DSC_TERCERO") return text(L.DSC_TERCERO.view());
  if (field == "LOC:BENEFICIARIO") return text(L.BENEFICIARIO.view());
  if (field == "LOC:CUENTA_PRO") return text(L.CUENTA_PRO.view());
  if (field == "LOC:BCO_DESCRIPCION") return text(L.BCO_DESCRIPCION.view());
  if (field == "LOC:N_CBTE") return text(L.N_CBTE.view());
  if (field == "LOC:N_CHEQUE") return text(L.N_CHEQUE.view());
  if (field == "LOC:CBTE_CNT") return text(L.CBTE_CNT.view());
  if (field == "PRO:NIT") return text(f_.db.PRO.NIT.view());
  if (field == "CIGD:CTA_BCO") return text(f_.db.CIGD.CTA_BCO.view());
  if (field == "CIG:USUARIO") return text(f_.db.CIG.USUARIO.view());
  if (field == "CIG:GRUPO") return text(f_.db.CIG.GRUPO.view());
  throw std::out_of_range("report field not known to the run: " + std::string(field));
}

}  // namespace pgw52
