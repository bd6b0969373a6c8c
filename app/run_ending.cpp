/*
 * Checks where the summary of a run can go, and at the end writes the summary and the closing
 * line. check_summary_target() belongs before the run, so that a bad target stops it early.
 * end_run() takes the exit status from the outcome, writes the JSON and turns the status into a
 * fault if that fails. The closing line goes to standard error, which leaves standard output to
 * the summary.
 */
#include "run_ending.hpp"
#include "platform/messages.hpp"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>

#include "config/options.hpp"
#include "platform/atomic_file.hpp"
#include "run/run_summary.hpp"

namespace fs = std::filesystem;

namespace pgw52::app {

using namespace pgw52::config;
namespace {

// The summary file appears whole or not at all, on disk when the run ends.
bool write_whole(const std::string& target, const std::string& text, std::string& error) {
  // `step` tells where a failure happened: a failure at Name concerns only putting the file in its
  // place and gets a message of its own.
  WholeFileStep step{};
  const int e = write_whole_file(target, text, {.temporary = target + ".part"}, &step);
  if (e == 0) return true;
  error = step == WholeFileStep::Name ? trf("no se puede poner {} en su lugar: {}", target, std::strerror(e))
                                      : trf("no se puede escribir {}", target) + ": " + std::strerror(e);
  return false;
}

std::string closing_word(const RunOutcome& o) {
  std::string word;
  switch (o.exit_status()) {
    case kExitCompleted: word = tr("Corrida terminada"); break;
    case kExitNotCompleted: word = tr("Corrida no completada"); break;
    default: word = trf("Corrida con fallas ({})", o.exit_reason()); break;
  }
  // Committed checks left unprinted are named whatever else the run came to.
  const std::string unprinted = o.unprinted_text();
  // The word of a failed run already holds its reason, so the comparison keeps the same text from
  // standing there twice.
  if (!unprinted.empty() && unprinted != o.exit_reason()) word += trf(" ({})", unprinted);
  return word;
}

}  // namespace

void check_summary_target(const std::string& target) {
  if (target.empty()) throw UsageError{tr("--summary necesita un nombre de archivo, o - para la salida estándar")};
  if (target == "-") return;
  // A bare name such as resumen.json has an empty parent, which stands for the current folder.
  fs::path folder = fs::path(target).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw UsageError{trf("no existe la carpeta de --summary: {}", folder.string())};
  // The folder itself must be writable because write_whole() first creates a .part file beside the
  // target.
  if (::access(folder.c_str(), W_OK) != 0)
    throw UsageError{trf("no se puede escribir en la carpeta de --summary: {}", folder.string())};
  if (fs::is_directory(target, ec)) throw UsageError{trf("--summary nombra una carpeta: {}", target)};
}

int end_run(const RunOutcome& outcome, const Closing& closing, const std::string& summary_target) {
  int status = outcome.exit_status();
  if (!summary_target.empty()) {
    const std::string json = summary_json(outcome);
    std::string error;
    if (summary_target == "-") {
      std::cout << json << std::flush;
      if (!std::cout) error = tr("no se puede escribir el resumen en la salida estándar");
    } else {
      // The result can be ignored: a failure leaves its text in `error`, which is tested below for
      // both kinds of target.
      write_whole(summary_target, json, error);
    }
    if (!error.empty()) {
      std::cerr << "pgw52: " << error << "\n";
      status = kExitFault;  // a script must not take the run for one it can read
    }
  }
  // A run that ended before its device choice has no destination to name.
  std::cerr << "pgw52: "
            << (closing.destination.empty()
                    ? trf("{}: corrida {}, salida en {}*, errores en el registro RRU: {}", closing_word(outcome),
                          outcome.id, closing.tmpfile, closing.error_log_lines)
                    : trf("{}: corrida {}, destino {}, salida en {}*, errores en el registro RRU: {}",
                          closing_word(outcome), outcome.id, closing.destination, closing.tmpfile,
                          closing.error_log_lines))
            << "\n";
  return status;
}

}  // namespace pgw52::app
