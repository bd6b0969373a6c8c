// The caller of PGW52 on the desktop: fills GLO:QGCIG with the selected
// orders, gives the run its windows (device choice, progress, message boxes,
// preview) and keeps what became of every order for the run's summary.
#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "desk_session.hpp"
#include "run/pgw52.hpp"

namespace pgw52::desktop {

struct RunReport {
  bool completed = false;   // GlobalResponse 1: the run reached its order cycle
  std::string destination;  // KVT:DESTINO as chosen (UTF-8)
  std::string fault;        // a fault of the platform that stopped the run (UTF-8), else ""
  std::vector<PendingOrder> selection;
  RunOutcome outcome;              // what became of every selected order, in selection order
  std::vector<std::string> notes;  // the run's notes for its user (UTF-8)

  int printed() const { return int(outcome.count(OrderState::Printed)); }
  int not_printed() const { return int(outcome.count(OrderState::NotPrinted)); }
  int failed() const { return int(outcome.count(OrderState::Failed)); }
  int not_reached() const { return int(outcome.count(OrderState::NotReached)); }
};

// Keeps the run's notes for the summary.
class NoteCollector final : public RunObserver {
 public:
  void note(std::string_view text) override { notes_.emplace_back(text); }
  std::vector<std::string> take_notes() { return std::move(notes_); }

 private:
  std::vector<std::string> notes_;
};

// One run over `selection`, a posting run or a print-only run.
RunReport launch_run(DeskSession& session, QWidget* parent, const std::vector<PendingOrder>& selection, bool posting);

// Tells the clerk what became of the run: a fault in a message box, the
// summary of a run that reached its orders. Returns the line for the status bar.
QString tell_run(QWidget* parent, const RunReport& report);

}  // namespace pgw52::desktop
