// How a usage message shows the user's bad input: never more than a short,
// printable piece of it, so that a wrong file or a stray binary argument
// gives one readable line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pgw52::config {

inline constexpr std::size_t kQuotedCharacters = 80;

// The input between single quotes: its first 80 characters, control
// characters escaped (\n, \r, \t, \xNN, \u0085), bytes that are not UTF-8 as \xNN,
// and "..." after the closing quote when there was more.
std::string quoted_input(std::string_view text);

// The message on one line: control characters escaped as quoted_input does.
std::string one_line(std::string_view message);

// A message of the command-line parser, with every argument of `args` that is
// long or holds control characters shortened as quoted_input shows it.
std::string with_short_arguments(std::string message, const std::vector<std::string>& args);

}  // namespace pgw52::config
