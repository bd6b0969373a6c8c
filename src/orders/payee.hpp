// The payee of a check (steps 12 and 13 of the order cycle): the other
// beneficiary of an individual order that names one, else its third party.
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

// The payee line of the check, LOC:RAZONSOCIAL: "*** " + name + " **********".
std::string payee_line(std::string_view name);

// The name as the check shows it between the guards of its payee line: cut
// where the line is cut, without trailing blanks.
std::string printed_payee(std::string_view name);

}  // namespace pgw52
