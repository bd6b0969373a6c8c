/*
 * Decides whether a report's pages go to print. ShowPreview gives the preset answer when nobody
 * can be asked; otherwise it looks for a printer, then hands the pages to the window or, without
 * one, to the terminal. Pages attached before it and options gathered by SetOption last until
 * EndPreview.
 */
#include "platform/preview.hpp"
#include "platform/messages.hpp"

#include <cstdlib>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/fields.hpp"

namespace pgw52 {
namespace {

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    // The last folder has no colon after it. Without this stop, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would never end.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

PreviewIo PreviewIo::from_terminal() {
  PreviewIo io;
  // Standard output is not asked about: it may be redirected and the question still reaches the
  // user.
  io.interactive = ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO);
  io.in = &std::cin;
  io.out = &std::cerr;
  const char* display = std::getenv("DISPLAY");
  io.may_open_viewer = display && *display && on_path("xdg-open");
  return io;
}

// Case does not matter; with any other text `print` keeps the value it had.
bool parse_print_option(std::string_view text, bool& print) {
  if (same_text_nocase(text, "yes"))
    print = true;
  else if (same_text_nocase(text, "no"))
    print = false;
  else
    return false;
  return true;
}

PrintPreviewClass::PrintPreviewClass(PreviewIo io) : io_(io) {}

void PrintPreviewClass::AttachPages(const std::vector<std::string>& pages, const std::string& pages_pdf) {
  pages_ = pages;
  pdf_ = pages_pdf;
}

// Options add up: 1 and then 2 leave 3.
void PrintPreviewClass::SetOption(int option) { options_ |= option; }

bool PrintPreviewClass::option(int option) const { return (options_ & option) != 0; }

Byte PrintPreviewClass::ShowPreview() {
  if (!shows_pages()) return preset_ ? 1 : 0;
  const std::string no_printer = printer_check_ ? printer_check_() : std::string();
  const std::string why = no_printer.empty()
                              ? no_printer
                              : trf("ninguna impresora responde ({}): las páginas quedan en sus copias", no_printer);
  // The && binds before the ?:, so a window that answers true while there is a reason not to print
  // still gives 0.
  if (window_) return window_->show(pages_.size(), draw_, why) && why.empty() ? 1 : 0;
  std::ostream& out = *io_.out;
  out << "pgw52: " << trf("vista previa: {}", pdf_.empty() ? std::string(tr("(sin páginas)")) : pdf_) << '\n';
  if (option(PREVIEW_LIST_PAGES))
    for (const auto& p : pages_) out << "  " << clip(p) << '\n';
  if (option(PREVIEW_OPEN_VIEWER) && io_.may_open_viewer && !pdf_.empty()) open_viewer();
  // Without a printer the question is skipped and the answer is 0, even when the preset is to
  // print.
  if (!why.empty()) {
    out << "pgw52: " << why << '\n';
    return 0;
  }
  return ask();
}

// Asks until it gets one letter, blanks around it aside: "s" or "Y" prints, "n" does not, and "si"
// or an empty line brings the question again.
Byte PrintPreviewClass::ask() {
  std::ostream& out = *io_.out;
  std::string answer;
  for (;;) {
    out << "pgw52: " << tr("¿Imprimir? (s/n): ") << std::flush;
    if (!std::getline(*io_.in, answer)) return preset_ ? 1 : 0;  // no more answers: the preset
    const std::string_view a = left_trim(clip(answer));
    if (a.size() == 1 && (upper_ascii(a[0]) == 'S' || upper_ascii(a[0]) == 'Y')) return 1;
    if (a.size() == 1 && upper_ascii(a[0]) == 'N') return 0;
  }
}

void PrintPreviewClass::open_viewer() const {
  char program[] = "xdg-open";
  std::string path = pdf_;
  // The argument list takes pointers to writable characters, hence the local copies of the name
  // and the path.
  char* argv[] = {program, path.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return;
  int status = 0;
  ::waitpid(pid, &status, 0);  // xdg-open hands the file to the viewer and returns
}

// The window, the printer check and the preset answer stay for the next preview.
void PrintPreviewClass::EndPreview() {
  pages_.clear();
  pdf_.clear();
  options_ = 0;
}

}  // namespace pgw52
