/*
 * Puts messages and questions on standard error and reads answers from standard input one line at
 * a time, turning the caller's Windows-1252 texts into UTF-8 on the way out. Whether both are
 * terminals is settled once at construction; when they are not, questions return nothing at once
 * and a message prints without waiting.
 */
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "platform/user_interface.hpp"

namespace pgw52 {
namespace {

std::optional<std::string> read_answer() {
  std::string line;
  // End of input gives nothing, while a bare Enter gives an empty string; callers rely on the
  // difference.
  if (!std::getline(std::cin, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

TerminalUserInterface::TerminalUserInterface() : interactive_(::isatty(0) && ::isatty(2)) {}

void TerminalUserInterface::message(std::string_view text, std::string_view caption, int) {
  std::cerr << to_utf8(caption) << ": " << to_utf8(text) << "\n";
  if (interactive_) {
    std::cerr << "[Enter] " << std::flush;
    read_answer();
  }
}

std::optional<std::string> TerminalUserInterface::choose(std::string_view title,
                                                         const std::vector<std::string>& options) {
  if (!interactive_) return std::nullopt;
  for (;;) {
    std::cerr << to_utf8(title) << "\n";
    for (std::size_t i = 0; i < options.size(); ++i) std::cerr << "  " << i + 1 << ". " << to_utf8(options[i]) << "\n";
    std::cerr << "  0. " << tr("Cancelar") << "\n> " << std::flush;
    const auto answer = read_answer();
    if (!answer || *answer == "0") return std::nullopt;
    // Options are numbered from 1 because 0 cancels. An answer that matches nothing shows the list
    // again.
    for (std::size_t i = 0; i < options.size(); ++i)
      if (*answer == std::to_string(i + 1) || *answer == options[i]) return options[i];
  }
}

std::optional<bool> TerminalUserInterface::confirm(std::string_view question) {
  if (!interactive_) return std::nullopt;
  for (;;) {
    std::cerr << to_utf8(question) << " " << tr("(s/n)") << " " << std::flush;
    const auto answer = read_answer();
    // Without this exit, ended input would repeat the question forever.
    if (!answer) return std::nullopt;
    if (*answer == "s" || *answer == "S" || *answer == "y" || *answer == "Y") return true;
    if (*answer == "n" || *answer == "N") return false;
  }
}

}  // namespace pgw52
