#include "run_launcher.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "data/cp1252.hpp"
#include "preview_dialog.hpp"
#include "progress_dialog.hpp"
#include "qt_user_interface.hpp"

namespace pgw52::desktop {
namespace {

// The report engine's page files of one run, removed with it.
struct PageFolder {
  PageFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pgw52-pages-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~PageFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

}  // namespace

int RunReport::printed() const {
  int n = 0;
  for (const auto& o : outcomes) n += o && o->printed;
  return n;
}

int RunReport::failed() const {
  int n = 0;
  for (const auto& o : outcomes) n += o && !o->printed;
  return n;
}

int RunReport::not_reached() const {
  int n = 0;
  for (const auto& o : outcomes) n += !o;
  return n;
}

void OutcomeCollector::order_done(const OrderOutcome& outcome) {
  if (outcome.position >= 1 && outcome.position <= outcomes_.size()) outcomes_[outcome.position - 1] = outcome;
}

RunReport launch_run(DeskSession& session, QWidget* parent, const std::vector<PendingOrder>& selection, bool posting) {
  RunReport report;
  report.selection = selection;
  DataModule& db = session.db();
  session.prepare_run(selection, posting);

  // Each run starts from the session's printer: a "Disco" run switches its
  // printer to the disk printer, and the next run must not print into that file.
  Printer printer;
  if (!session.settings().printer.empty()) printer.select(session.settings().printer);
  QtUserInterface ui(parent, printer);
  ProgressView progress(parent);
  PreviewView preview(parent);
  OutcomeCollector collector(selection.size());
  MailService mail(session.settings().mail, [](std::string_view line) { std::cerr << "pgw52: " << line << "\n"; });
  PageFolder folder;
  if (folder.path.empty()) {
    report.fault = "No se pudo crear la carpeta de las páginas del reporte";
    return report;
  }
  RunPlatform platform{ui, printer, &mail, std::nullopt, false, folder.path, &progress, &preview, &collector};
  try {
    PGW52(db, platform);
  } catch (const std::exception& e) {
    // A fault of the platform: the order under way was rolled back.
    report.fault = e.what();
  }
  report.completed = report.fault.empty() && db.GLO.GlobalResponse == 1;
  report.destination = to_utf8(db.KVT.DESTINO.clipped());
  report.outcomes = collector.take_outcomes();
  report.notes = collector.take_notes();
  return report;
}

}  // namespace pgw52::desktop
