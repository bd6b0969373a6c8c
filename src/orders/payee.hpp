// The payee of a check: the other beneficiary of an individual order that
// names one, else its third party.
#pragma once

#include <string>
#include <string_view>

#include "services/data_module.hpp"

namespace pgw52 {

// Whether the current order pays another beneficiary (CIG:OTRO_BENEF "1").
bool pays_other_beneficiary(const DataModule& db);

// The payee's name from the current order and third party (CIG, PRO), cut as
// the working record holds it (LOC:BENEFICIARIO, LOC:DSC_TERCERO), without
// trailing blanks. Windows-1252.
std::string payee_name(const DataModule& db);

// Characters of the name that the check shows (its picture "s65").
inline constexpr std::size_t PAYEE_NAME_WIDTH = 65;

// The payee line of the check, LOC:RAZONSOCIAL: "*** " + name + " **********".
// The report shows the name whole up to its first 65 characters, the closing
// guard giving up asterisks and then the line being set smaller for it.
std::string payee_line(std::string_view name);

// The name as the check shows it between the guards of its payee line: its
// first 65 characters, without trailing blanks.
std::string printed_payee(std::string_view name);

}  // namespace pgw52
