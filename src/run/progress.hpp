// The progress window of a run: an upper text line with the share of the
// selection reached, a bar with its percentage text, a title and a Cancel
// control. On a terminal it is drawn in place on standard error; Ctrl-C
// stands for its Cancel button.
#pragma once

#include <signal.h>

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

#include "data/fields.hpp"

namespace pgw52 {

// Control numbers of the progress window.
struct PROGRESS {
  static constexpr int THERMOMETER = 1;  // bar, 0 to 100
  static constexpr int USERSTRING = 2;   // upper text line
  static constexpr int PCTTEXT = 3;      // percentage text
  static constexpr int CANCEL = 4;       // button "Cancel"
};

// Progress values of a run.
struct PRG {
  Long TOTAL = 0;       // denominator of the percentage
  Long CONTADOR = 0;    // calls of ACTUALIZAR_PROGRESO in this run
  Long PORCENTAJE = 0;  // percentage of the last call, 0 to 100
  Byte MOSTRADO = 0;    // percentage last shown on the bar
};

class ProgressWindow;

// A window of its own for the progress (the desktop's): shown when the run
// opens the window, drawn on every redraw, closed when the run lets go of it.
class ProgressScreen {
 public:
  virtual ~ProgressScreen() = default;
  virtual void open() = 0;
  virtual void draw(const ProgressWindow& window) = 0;
  virtual bool cancel_pressed() = 0;  // the user pressed its Cancel button
  virtual void close() = 0;
};

class ProgressWindow {
 public:
  // `screen` receives the drawing; nullptr draws nothing.
  explicit ProgressWindow(std::ostream* screen = nullptr);
  ~ProgressWindow();  // closes its screen's window
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;
  // A window drawn on standard error when it is a terminal, else drawing nothing.
  static ProgressWindow on_terminal();

  // Draws on `window` instead of the terminal; it is closed when this window ends.
  void show_on(ProgressScreen* window) { window_ = window; }
  bool cancel_pressed() const { return window_ && open_ && window_->cancel_pressed(); }

  void open();  // shows the window; drawing happens only through redraw()
  bool is_open() const { return open_; }

  // Texts of controls USERSTRING, PCTTEXT and CANCEL; other numbers are ignored.
  void set_text(int control, std::string_view text);
  const std::string& text(int control) const;
  void set_bar(Byte value);  // clamped to 0..100
  Byte bar() const { return bar_; }
  void set_title(std::string_view title) { title_ = title; }
  const std::string& title() const { return title_; }

  void redraw();  // draws the whole window in place
  int redraws() const { return redraws_; }

 private:
  std::ostream* screen_;
  ProgressScreen* window_ = nullptr;
  std::string title_ = "Report Progress...";
  std::string user_;
  std::string pct_;
  std::string cancel_ = "Cancel";
  Byte bar_ = 0;
  bool open_ = false;
  bool drawn_ = false;
  int redraws_ = 0;
};

// Total and counters before the order cycle: total 500, counters 0.
void iniciar_progreso(PRG& prg);
// Opening texts of the window, right after it is opened.
void textos_iniciales(PRG& prg, ProgressWindow& window);
// Text of the upper line for one order; treg is the share reached.
std::string texto_generando(Long treg);
// One step of progress: counts the call and moves the bar when the whole
// percentage (fraction dropped) changes.
void ACTUALIZAR_PROGRESO(PRG& prg, ProgressWindow& window);

// Ctrl-C as the Cancel button, and the requests to end that come from outside
// (SIGTERM from `timeout` or a service manager, SIGHUP from a closed
// terminal) the same way: while an instance lives, these signals only raise
// the cancel flag, however often they come; the order cycle checks the flag
// between orders, so the output of every committed order is still finished.
// The former handling comes back when the instance ends, unless a stop was
// asked for: then a further signal stays harmless until the process ends, so
// that what the command writes after the run (summary, closing line) is written.
class CancelOnInterrupt {
 public:
  CancelOnInterrupt();
  ~CancelOnInterrupt();
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

 private:
  std::array<struct sigaction, kSignals.size()> former_{};
};

bool cancel_requested();
void clear_cancel();

}  // namespace pgw52
