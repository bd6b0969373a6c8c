// The command line parser's own words (help headings, its parse errors) in
// the language of the rest of the program's messages.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "data/decimal.hpp"

namespace pgw52::app {

// Headings, labels and the help option of `app` and of all its subcommands,
// once they are all added.
void use_own_language(CLI::App& app);

// The check of a whole-number option: its text must be plain decimal within
// `range` (data/decimal.hpp), and is left as the number's own digits for the
// parser to convert, so no other base or spelling is ever read. A refusal
// quotes at most 80 characters of the value and says the range in words.
CLI::Validator decimal_number(DecimalRange range);

// What a parse error says, in the program's language.
std::string parse_error_text(const CLI::ParseError& e);

}  // namespace pgw52::app
