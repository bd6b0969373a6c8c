// Conversion between the single-byte Windows-1252 text of record buffers and
// the UTF-8 text that the database holds.
#pragma once

#include <string>
#include <string_view>

namespace pgw52 {

// Every Windows-1252 byte has a UTF-8 form (the five unassigned bytes map to
// the C1 controls of the same number), so this direction never loses anything.
std::string to_utf8(std::string_view cp1252);

// The same text in UTF-8 without a copy when it is plain ASCII (the text
// itself), otherwise converted into `scratch`.
std::string_view utf8_view(std::string_view cp1252, std::string& scratch);

// How many bytes at the start of `text` are plain ASCII.
std::size_t ascii_prefix(std::string_view text);

// A record field's text in UTF-8, without its trailing blanks: how a legacy
// record's text enters a plain row of the application's own tables.
std::string field_utf8(std::string_view cp1252);

// The Unicode code point of one Windows-1252 byte.
char32_t cp1252_code_point(unsigned char byte);

// Characters that Windows-1252 cannot hold become '?'; `lossless` tells
// whether that happened (or the input was not valid UTF-8).
std::string to_cp1252(std::string_view utf8, bool* lossless = nullptr);

}  // namespace pgw52
