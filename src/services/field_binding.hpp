// Moving values between record buffers (Windows-1252, packed) and statement
// parameters and result columns (UTF-8), field by field from the dictionary.
#pragma once

#include "data/dictionary.hpp"
#include "services/connection.hpp"

namespace pgw52 {

void bind_field(Statement& st, int index, const FieldDesc& f, const void* buffer);
// Stores one result column into its field. False when a number field's column
// did not hold a finite number stored as a number (a text, a blob, NULL, NaN or
// an infinity): the field then holds 0 or the value as read. A text longer than
// its field is cut at the field's width; `whole`, when given, then receives the
// whole text (Windows-1252), else stays as it was.
bool read_column(const Statement& st, int column, const FieldDesc& f, void* buffer, std::string* whole = nullptr);

// The text a statement is given for a text field of a buffer, as
// bind_field gives it (UTF-8, trailing blanks removed).
std::string bound_text(const FieldDesc& f, const void* buffer);
// The same for a text as it would be stored into the field (Windows-1252):
// cut at the field's width, trailing blanks removed.
std::string bound_text(const FieldDesc& f, std::string_view value_1252);

// The SQL type and default value of a field's column.
std::string column_definition(const FieldDesc& f, Backend backend);

}  // namespace pgw52
