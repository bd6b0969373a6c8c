// Breaking the order's description and observations into the voucher's lines.
#pragma once

#include <array>
#include <string_view>

#include "data/fields.hpp"

namespace pgw52 {

// Breaks the description after commas so that line k ends no further than
// position 90 * k of the text; a description of at most 90 characters, or one
// without a comma, goes onto line 1. Each line holds at most 100 characters;
// whatever goes beyond is lost. All ten lines are rewritten.
void PARTIR_DESCRIPCION(const Str<255>& DESCRIPCION, std::array<Str<100>, 10>& DESCRIPCION2);

// Counts the line breaks of the observations: each carriage return, together
// with the character after it, is one break.
void CONTAR_ENTERS(std::string_view observaciones, Long& ENTERS);

// Breaks the observations at their line breaks (a carriage return and the
// character after it) into lines of at most 99 characters without trailing
// blanks; a line that starts with a control character is emptied. ENTERS
// receives the number of breaks. The voucher holds ten lines: lines after the
// tenth are dropped, and lines not reached are emptied.
void PARTIR_OBSERVACIONES(std::string_view observaciones, Long& ENTERS, std::array<CStr<100>, 10>& OBSERVACIONES);

}  // namespace pgw52
