/*
 * Turns a table of fixed positions into the page layout of a bank check with its payment voucher
 * beneath, and tests that layout against a page calibration. Each table row gives one text control
 * its place, its font and either a field or a caption. build copies the rows in order, then adds
 * sizing rules chosen by the field's name and, for dates, by the position on the page.
 * check_report_layout hands out the one finished object, and check_report_off_paper tests that
 * same object.
 */
#include "document/check_report_layout.hpp"

#include <string_view>

#include "platform/report/calibration_fit.hpp"

namespace pgw52 {
namespace {

// Marks a width or height for which the table gives no number. The two are independent: the
// check's year has an automatic width but a fixed height of 219, while the amount in figures
// leaves both open.
constexpr Long kAuto = kAutoSize;
constexpr int kRegular = 400;
constexpr int kBold = 700;
constexpr Align L = Align::left;
constexpr Align R = Align::right;

// One text control of the detail band.
struct Row {
  // Lengths are in thousandths of an inch, so 5438 is 5.438 inches, and y counts from the top of
  // the detail band. The table fills the members by position, and neighbours of one type could
  // trade places without a compile error, so a new order here means changing each row of kDetail.
  Long x, y, width, height;
  Align align;
  Long indent;
  const char* face;
  double size;
  int weight;
  // Filled on every field row and empty on every caption row. In the same way each row has either
  // a field or a caption, not both.
  const char* picture;
  const char* field;    // empty for a caption
  const char* caption;  // Windows-1252
};

// Check region (values only, no fixed texts), voucher heading, description,
// observations and user, column captions, then the nine rows of accounting
// lines: line r on the left and line 9 + r on the right (which has no type).
constexpr Row kDetail[] = {
    {5438, 594, kAuto, kAuto, R, 4, "Times New Roman", 12, kBold, "s18", "VLRNET", ""},
    {3667, 594, kAuto, 219, R, 20, "Garamond", 11, kBold, "n4b", "RPT:ANOPAG", ""},
    {4260, 594, 229, 219, R, 20, "Garamond", 11, kBold, "n2b", "RPT:MESPAG", ""},
    {4604, 594, 229, 219, R, 20, "Garamond", 11, kBold, "n2b", "RPT:DIAPAG", ""},
    {1448, 948, 5448, 208, L, 4, "Times New Roman", 11, kBold, "s65", "LOC:RAZONSOCIAL", ""},
    {719, 1260, 6073, 208, L, 4, "Times New Roman", 10, kRegular, "s90", "LINMNT1", ""},
    {604, 1510, 5813, 208, L, 4, "Times New Roman", 10, kRegular, "s90", "LINMNT2", ""},
    {1813, 3240, kAuto, kAuto, L, 0, "Garamond", 11, kRegular, "n4b", "RPT:ANOPAG", ""},
    {2354, 3240, kAuto, kAuto, L, 0, "Garamond", 11, kRegular, "n2b", "RPT:MESPAG", ""},
    {2667, 3240, kAuto, kAuto, L, 0, "Garamond", 11, kRegular, "n2b", "RPT:DIAPAG", ""},
    {3229, 3240, kAuto, kAuto, L, 0, "Tahoma", 9, kBold, "", "", "Nit:"},
    {3469, 3240, kAuto, kAuto, L, 0, "Tahoma", 8, kRegular, "s16", "PRO:NIT", ""},
    {6323, 3240, kAuto, kAuto, L, 0, "Tahoma", 10, kBold, "s16", "LOC:N_CBTE", ""},
    {552, 3396, kAuto, kAuto, L, 0, "Tahoma", 9, kBold, "", "", "Beneficiario:"},
    {1365, 3396, 3823, 177, L, 0, "Tahoma", 8, kRegular, "s60", "LOC:DSC_TERCERO", ""},
    {208, 3573, kAuto, kAuto, L, 0, "Tahoma", 9, kBold, "", "", "Otro Beneficiario:"},
    {1365, 3573, 3865, 188, L, 0, "Tahoma", 8, kRegular, "s60", "LOC:BENEFICIARIO", ""},
    {604, 3750, kAuto, kAuto, L, 0, "Tahoma", 9, kBold, "", "", "Banco Gira:"},
    {1365, 3760, 1729, 188, L, 1, "Tahoma", 8, kRegular, "s25", "LOC:BCO_DESCRIPCION", ""},
    {3156, 3760, kAuto, kAuto, L, 0, "Tahoma", 9, kBold, "", "", "Cta Bco. Gira :"},
    {4115, 3760, kAuto, kAuto, L, 0, "Tahoma", 8, kRegular, "s20", "CIGD:CTA_BCO", ""},
    {5438, 3760, kAuto, kAuto, L, 0, "Tahoma", 9, kBold, "", "", "Cheque Nro:"},
    {6271, 3760, kAuto, kAuto, L, 0, "Tahoma", 8, kRegular, "s20", "LOC:N_CHEQUE", ""},
    {83, 3938, kAuto, kAuto, L, 0, "Tahoma", 9, kBold, "", "", "Cuenta Bco. Prov. :"},
    {1365, 3948, 3823, 167, L, 0, "Tahoma", 8, kRegular, "s60", "LOC:CUENTA_PRO", ""},
    {5219, 3948, kAuto, kAuto, L, 0, "Tahoma", 9, kBold, "", "", "Cbte Contable :"},
    {6271, 3948, kAuto, kAuto, L, 0, "Tahoma", 8, kRegular, "s20", "LOC:CBTE_CNT", ""},
    {417, 4094, 7396, 177, L, 0, "Tahoma", 9, kRegular, "s100", "LOC:DESCRIPCION2[1]", ""},
    {417, 4250, 7396, 177, L, 0, "Tahoma", 9, kRegular, "s100", "LOC:DESCRIPCION2[2]", ""},
    {417, 4396, 7396, 177, L, 0, "Tahoma", 9, kRegular, "s100", "LOC:DESCRIPCION2[3]", ""},
    {417, 6146, 7417, 177, L, 0, "Tahoma", 9, kRegular, "s100", "LOC:OBSERVACIONES[1]", ""},
    {417, 6313, 7375, 177, L, 0, "Tahoma", 9, kRegular, "s100", "LOC:OBSERVACIONES[2]", ""},
    {417, 6469, kAuto, kAuto, L, 0, "Tahoma", 9, kRegular, "s12", "CIG:USUARIO", ""},
    {417, 4563, kAuto, kAuto, L, 0, "Tahoma", 9, kRegular, "", "", "Cuenta"},
    {1385, 4563, kAuto, kAuto, L, 0, "Tahoma", 9, kRegular, "", "", "Descripci\xf3n"},
    {3760, 4563, kAuto, kAuto, L, 0, "Tahoma", 9, kRegular, "", "", "Valor"},
    {4156, 4563, kAuto, kAuto, L, 0, "Tahoma", 9, kRegular, "", "", "Tipo"},
    {417, 4740, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[1]", ""},
    {1385, 4740, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s25", "LOC:DCS_CUE[1]", ""},
    {3104, 4740, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[1]", ""},
    {4219, 4740, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s2", "LOC:TIPO[1]", ""},
    {4448, 4740, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[10]", ""},
    {5354, 4740, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s20", "LOC:DCS_CUE[10]", ""},
    {6479, 4740, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[10]", ""},
    {417, 4896, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[2]", ""},
    {1385, 4896, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s25", "LOC:DCS_CUE[2]", ""},
    {3104, 4896, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[2]", ""},
    {4219, 4896, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s2", "LOC:TIPO[2]", ""},
    {4448, 4896, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[11]", ""},
    {5354, 4896, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s20", "LOC:DCS_CUE[11]", ""},
    {6479, 4896, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[11]", ""},
    {417, 5052, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[3]", ""},
    {1385, 5052, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s25", "LOC:DCS_CUE[3]", ""},
    {3104, 5052, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[3]", ""},
    {4219, 5052, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s2", "LOC:TIPO[3]", ""},
    {4448, 5052, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[12]", ""},
    {5354, 5052, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s20", "LOC:DCS_CUE[12]", ""},
    {6479, 5052, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[12]", ""},
    {417, 5208, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[4]", ""},
    {1385, 5208, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s25", "LOC:DCS_CUE[4]", ""},
    {3104, 5208, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[4]", ""},
    {4219, 5208, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s2", "LOC:TIPO[4]", ""},
    {4448, 5208, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[13]", ""},
    {5354, 5208, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s20", "LOC:DCS_CUE[13]", ""},
    {6479, 5208, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[13]", ""},
    {417, 5344, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[5]", ""},
    {1385, 5344, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s25", "LOC:DCS_CUE[5]", ""},
    {3104, 5344, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[5]", ""},
    {4219, 5344, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s2", "LOC:TIPO[5]", ""},
    {4448, 5344, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[14]", ""},
    {5354, 5344, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s20", "LOC:DCS_CUE[14]", ""},
    {6479, 5344, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[14]", ""},
    {417, 5500, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[6]", ""},
    {1385, 5500, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s25", "LOC:DCS_CUE[6]", ""},
    {3104, 5500, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[6]", ""},
    {4219, 5500, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s2", "LOC:TIPO[6]", ""},
    {4448, 5500, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[15]", ""},
    {5354, 5500, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s20", "LOC:DCS_CUE[15]", ""},
    {6479, 5500, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[15]", ""},
    {417, 5656, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[7]", ""},
    {1385, 5656, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s25", "LOC:DCS_CUE[7]", ""},
    {3104, 5656, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[7]", ""},
    {4219, 5656, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s2", "LOC:TIPO[7]", ""},
    {4448, 5656, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[16]", ""},
    {5354, 5656, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s20", "LOC:DCS_CUE[16]", ""},
    {6479, 5656, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[16]", ""},
    {417, 5833, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[8]", ""},
    {1385, 5833, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s25", "LOC:DCS_CUE[8]", ""},
    {3104, 5833, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[8]", ""},
    {4219, 5833, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s2", "LOC:TIPO[8]", ""},
    {4448, 5833, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[17]", ""},
    {5354, 5833, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s20", "LOC:DCS_CUE[17]", ""},
    {6479, 5833, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[17]", ""},
    {417, 5990, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[9]", ""},
    {1385, 5990, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s25", "LOC:DCS_CUE[9]", ""},
    {3104, 5990, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[9]", ""},
    {4219, 5990, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s2", "LOC:TIPO[9]", ""},
    {4448, 5990, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s16", "LOC:CUENTA[18]", ""},
    {5354, 5990, kAuto, kAuto, L, 0, "Garamond", 9, kRegular, "s20", "LOC:DCS_CUE[18]", ""},
    {6479, 5990, kAuto, kAuto, R, 60, "Arial", 9, kRegular, "N15.2B", "LOC:VR_CUENTA[18]", ""},
};

// The two lines of the amount in words are set in one size, the largest at
// which both fit their boxes: no word of the amount is ever cut. The values
// of the accounting lines read alike in one size as well.
constexpr int kWordsFitGroup = 1;
// Group numbers must differ from one another, and none may be 0, because build reads 0 as no group
// when it sets keep_whole.
constexpr int kValuesFitGroup = 2;
// The day, month and year of the check read alike in one size, and so do
// those of the voucher.
constexpr int kCheckDateFitGroup = 3;
// A number of its own keeps the fixed boxes of the check's date from setting the size of the
// voucher's date, whose controls have automatic widths and heights.
constexpr int kVoucherDateFitGroup = 4;

// Where the voucher begins below the check, from the detail's top.
constexpr Long kVoucherTop = 3000;

// Compares at most start.size() characters. A shorter s is compared whole and so does not match,
// and substr from 0 cannot throw, so the empty field of a caption row gives false for the prefixes
// used here.
bool starts_with(std::string_view s, std::string_view start) { return s.substr(0, start.size()) == start; }

// Sets the page and bands first, then adds one control per table row. The table's order carries
// meaning, since kCheckRegionControls counts the first seven controls as the check's own: a new
// voucher row must go after them.
ReportLayout build() {
  ReportLayout r;
  r.name = "P1$REPORT";
  r.paper_width = 8500;
  r.paper_height = 14000;
  // The area takes the full height of the sheet. Two details need 2 * 6927 = 13854 and one group
  // footer 52 more, 13906 in all, which leaves 94 of the 14000. A detail only 48 higher would need
  // 96 more, and the three bands would no longer fit.
  r.area_height = 14000;
  r.font = FontSpec{"Tahoma", 9, kRegular};
  r.break_field = "CIG:GRUPO";
  // The position in this list is the band's number: the detail must stay at 0 and the group footer
  // at 1 to agree with kCheckDetailBand and kCheckGroupFooterBand. The footer gets no control
  // here, only its height.
  r.bands = {BandSpec{BandKind::detail, kCheckDetailHeight}, BandSpec{BandKind::group_footer, kCheckGroupFooterHeight}};
  for (const Row& row : kDetail) {
    // A fresh spec for each row, so the fit group, whole-text flag and guard set for one field
    // cannot carry over to the next.
    ControlSpec c;
    c.band = kCheckDetailBand;
    c.x = row.x;
    c.y = row.y;
    c.width = row.width;
    c.height = row.height;
    c.align = row.align;
    c.indent = row.indent;
    c.font = FontSpec{row.face, row.size, row.weight};
    c.picture = row.picture;
    c.field = row.field;
    // The bytes are Windows-1252: the \xf3 in the heading of the description column is a single
    // byte for ó.
    c.caption = row.caption;
    // The texts that carry money, and the dates, are always whole, however small they must be set.
    if (c.field == "LINMNT1" || c.field == "LINMNT2") c.fit_group = kWordsFitGroup;
    // Matches all eighteen amounts, LOC:VR_CUENTA[1] to LOC:VR_CUENTA[18], so one long amount
    // makes the others smaller too. The bracket in the prefix keeps out a field whose name merely
    // begins the same way.
    if (starts_with(c.field, "LOC:VR_CUENTA[")) c.fit_group = kValuesFitGroup;
    // The check and the voucher print the same three RPT: fields, so only the position tells them
    // apart: y = 594 is less than 3000 and gets group 3, y = 3240 gets group 4.
    if (starts_with(c.field, "RPT:")) c.fit_group = c.y < kVoucherTop ? kCheckDateFitGroup : kVoucherDateFitGroup;
    // Must come after the group assignments, since it reads their result. The amount in figures is
    // named on its own because it belongs to no group and would otherwise be left out.
    c.keep_whole = c.fit_group != 0 || c.field == "VLRNET";
    // The payee is what the bank pays: never cut while a size holds it whole.
    if (c.field == "LOC:RAZONSOCIAL") c.guard = '*';
    r.controls.push_back(std::move(c));
  }
  return r;
}

}  // namespace

// The static is built on the first call, once even if several threads arrive together, and lives
// until the program ends, so callers may keep the reference. Being const and shared, it cannot
// hold the settings of a single run.
const ReportLayout& check_report_layout() {
  static const ReportLayout layout = build();
  return layout;
}

// The calibration and the orientation come in as arguments because the shared layout holds
// neither; the answer is returned unchanged.
std::string check_report_off_paper(const PageCalibration& calibration, bool landscape) {
  return control_off_paper(check_report_layout(), landscape, calibration, FontLibrary::shared());
}

}  // namespace pgw52
