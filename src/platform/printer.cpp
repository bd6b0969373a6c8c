/*
 * Releases a PDF either into a file or to the print server, as the settings say. For a file the
 * copies are joined here into one PDF; for the server their number goes along with the job.
 * Failures come back as text in the result.
 */
#include "platform/printer.hpp"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

#include "data/fields.hpp"
#include "platform/cups_part.hpp"
#include "platform/atomic_file.hpp"
#include "platform/messages.hpp"
#include "platform/textfile.hpp"

namespace pgw52 {
namespace {

// Runs a command and waits for it; true when it ended with status 0.
bool run_command(const std::vector<std::string>& args, std::string& error) {
  // The pointers lead into the strings of `args`, which must stay unchanged until the command is
  // started; the list ends with a null.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns its error number instead of setting errno, so the reason is taken from
  // `rc`.
  const int rc = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    error = trf("no se puede ejecutar {}: {}", args[0], std::strerror(rc));
    return false;
  }
  int status = 0;
  // A signal may interrupt the wait; it is taken up again so that the command's status is still
  // collected.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A command ended by a signal has no exit status and counts as failed.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = trf("{} falló", args[0]);
  return false;
}

// Writes `copies` copies of the PDF's pages, one after the other, into `to`
// through a temporary file renamed into place.
bool write_copies(const std::string& pdf, const std::string& to, int copies, std::string& error) {
  if (copies <= 1) return copy_file_replacing(pdf, to, error);
  // pdfunite writes the file by its name: a temporary one, then given the target's.
  WholeFile file(to, {.temporary = folder_of(to) + "/.pgw52-copies.XXXXXX", .unnamed = false});
  // The temporary lies in the target's own folder because a rename cannot cross file systems.
  if (const int e = file.open(); e != 0) {
    error = trf("no se puede escribir junto a {}: {}", to, std::strerror(e));
    return false;
  }
  std::vector<std::string> args{"pdfunite"};
  // Three copies of a.pdf give: pdfunite a.pdf a.pdf a.pdf, then the temporary as the output.
  for (int i = 0; i < copies; ++i) args.push_back(pdf);
  args.push_back(file.temporary());
  if (!run_command(args, error)) return false;
  if (const int e = file.name(); e != 0) {
    // The step reached tells a failed replacement from a failed write.
    error = file.step() == WholeFileStep::Name ? trf("no se puede reemplazar {}: {}", to, std::strerror(e))
                                               : trf("no se puede escribir {}: {}", to, std::strerror(e));
    return false;
  }
  return true;
}

}  // namespace

std::string Printer::current_name() const {
  if (!selected_.empty()) return selected_;
  const CupsAnswer a = cups_part().default_printer();
  return a.ok ? a.value : std::string();
}

// A blank name leaves no choice, which brings back the server's default printer.
void Printer::select(std::string_view name) { selected_ = clip(name); }

PrintResult Printer::print_into_file(const std::string& pdf) const {
  PrintResult r;
  std::string error;
  if (file_.empty()) {
    r.message = tr("No se pudo imprimir: falta el nombre del archivo de impresión");
  } else if (write_copies(pdf, file_, copies_, error)) {
    r.ok = true;
  } else {
    r.message = trf("No se pudo imprimir en el archivo {}: {}", file_, error);
  }
  return r;
}

PrintResult Printer::print_pdf(const std::string& pdf, std::string_view title) const {
  // Printing into a file comes first: the print server is not asked and the title is not used.
  if (to_file_) return print_into_file(pdf);
  PrintResult r;
  std::string name = selected_;
  // The default is looked up for each job and not kept in `selected_`, so a change of default
  // counts from the next job on.
  if (name.empty()) {
    const CupsAnswer d = cups_part().default_printer();
    if (!d.ok || d.value.empty()) {
      // An answer that is ok but empty means that no default is set; otherwise the server's own
      // message is told.
      r.message = trf("No se pudo imprimir: {}", d.ok ? std::string(tr("no hay impresora predeterminada")) : d.message);
      return r;
    }
    name = d.value;
  }
  const CupsAnswer a = cups_part().print_pdf(name, pdf, title, copies_);
  r.ok = a.ok;
  r.job_id = a.job_id;
  if (!a.ok) r.message = trf("No se pudo imprimir: {}", a.message);
  return r;
}

// Made at the first call; callers share the one object, so a setting changed through this
// reference holds for them all.
Printer& process_printer() {
  static Printer printer;
  return printer;
}

}  // namespace pgw52
