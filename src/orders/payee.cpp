/*
 * Picks the name a check is made out to and builds the two forms it is used in: guarded with
 * asterisks, or cut to the printed width.
 */
#include "orders/payee.hpp"

#include "data/working.hpp"

namespace pgw52 {
namespace {

constexpr std::string_view kOpeningGuard = "*** ";

}  // namespace

bool pays_other_beneficiary(const DataModule& db) {
  return db.GLO.individual() && same_text(db.CIG.OTRO_BENEF.view(), "1");
}

std::string payee_name(const DataModule& db) {
  if (pays_other_beneficiary(db)) {
    decltype(LOC_Record::BENEFICIARIO) beneficiary;
    beneficiary = db.CIG.BENEFICIARIO.clipped();
    return beneficiary.str();
  }
  decltype(LOC_Record::DSC_TERCERO) third_party;
  third_party = db.PRO.RAZONSOCIAL.clipped();
  return third_party.str();
}

std::string payee_line(std::string_view name) {
  return std::string(kOpeningGuard) + std::string(clip(name)) + " **********";
}

// Clipped again after the cut, since a blank as the 65th character would otherwise end the name.
std::string printed_payee(std::string_view name) { return std::string(clip(clip(name).substr(0, PAYEE_NAME_WIDTH))); }

}  // namespace pgw52
