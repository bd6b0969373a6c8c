#include "run_launcher.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <QMessageBox>

#include "data/cp1252.hpp"
#include "platform/page_folder.hpp"
#include "preview_dialog.hpp"
#include "progress_dialog.hpp"
#include "qt_user_interface.hpp"
#include "summary_dialog.hpp"
#include "texts.hpp"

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

QString tell_run(QWidget* parent, const RunReport& report) {
  QString line = qtr("Corrida no completada");
  if (!report.fault.empty()) {
    QMessageBox box(QMessageBox::Critical, qtr("Corrida detenida"),
                    qtr("La corrida se detuvo por una falla del sistema:\n") + from_utf8(report.fault), QMessageBox::Ok,
                    parent);
    box.setObjectName("falla");
    box.exec();
    line = qtr("Corrida detenida por una falla del sistema");
  }
  if (report.completed) {
    // A run stopped by a fault still delivered the orders it committed: the summary says which.
    if (report.fault.empty())
      line = qtr("Corrida terminada: destino %1, impresas %2, fallidas %3, no alcanzadas %4")
                 .arg(from_utf8(report.destination))
                 .arg(report.printed())
                 .arg(report.failed())
                 .arg(report.not_reached());
    SummaryDialog summary(report, parent);
    summary.exec();
  }
  return line;
}

}  // namespace pgw52::desktop
