#include "run_launcher.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "data/cp1252.hpp"
#include "platform/page_folder.hpp"
#include "preview_dialog.hpp"
#include "progress_dialog.hpp"
#include "qt_user_interface.hpp"

namespace pgw52::desktop {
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
  NoteCollector collector;
  MailService mail(session.settings().mail, [](std::string_view line) { std::cerr << "pgw52: " << line << "\n"; });
  RunPlatform platform{ui, printer, &mail, std::nullopt, false, default_page_parent(), &progress, &preview, &collector};
  platform.calibrations = session.settings().calibrations;
  report.outcome = PGW52(db, platform);
  report.fault = report.outcome.fault.value_or("");
  report.completed = db.GLO.GlobalResponse == 1;
  report.destination = to_utf8(db.KVT.DESTINO.clipped());
  report.notes = collector.take_notes();
  return report;
}

}  // namespace pgw52::desktop
