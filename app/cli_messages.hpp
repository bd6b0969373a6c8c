// The command line parser's own words (help headings, its parse errors) in
// the language of the rest of the program's messages.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace pgw52::app {

// Headings, labels and the help option of `app` and of all its subcommands,
// once they are all added.
void use_own_language(CLI::App& app);

// What a parse error says, in the program's language.
std::string parse_error_text(const CLI::ParseError& e);

}  // namespace pgw52::app
