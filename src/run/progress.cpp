/*
 * Counts a run's progress, shows it as a percentage and turns stop signals into a flag that is
 * polled. ACTUALIZAR_PROGRESO advances the counters in PRG and passes bar and text to
 * ProgressWindow when the whole percentage changes. The setters merely store values: nothing
 * appears until redraw(), which draws only after open(). The cancel flag is one variable for the
 * process, shared by every CancelOnInterrupt.
 */
#include "run/progress.hpp"

#include <csignal>
#include <iostream>
#include <unistd.h>

#include <fmt/format.h>

namespace pgw52 {
namespace {

constexpr int bar_width = 40;
volatile std::sig_atomic_t g_cancel = 0;

extern "C" void on_interrupt(int) { g_cancel = 1; }

std::string bar_line(Byte value) {
  // Integer division drops the fraction: 50 gives 20 marks, 99 gives 39. Above 100 the count of
  // dots would turn negative and become a huge length, so the value must come clamped, as set_bar
  // does it.
  const int filled = value * bar_width / 100;
  return "[" + std::string(filled, '#') + std::string(bar_width - filled, '.') + "]";
}

}  // namespace

ProgressWindow::ProgressWindow(std::ostream* screen) : screen_(screen) {}

ProgressWindow::~ProgressWindow() {
  if (window_ && open_) window_->close();
}

ProgressWindow ProgressWindow::on_terminal() { return ProgressWindow(::isatty(STDERR_FILENO) ? &std::cerr : nullptr); }

void ProgressWindow::open() {
  open_ = true;
  if (window_) window_->open();
}

void ProgressWindow::set_text(int control, std::string_view text) {
  switch (control) {
    case PROGRESS::USERSTRING: user_ = text; break;
    case PROGRESS::PCTTEXT: pct_ = text; break;
    case PROGRESS::CANCEL: cancel_ = text; break;
    default: break;
  }
}

const std::string& ProgressWindow::text(int control) const {
  static const std::string none;
  switch (control) {
    case PROGRESS::USERSTRING: return user_;
    case PROGRESS::PCTTEXT: return pct_;
    case PROGRESS::CANCEL: return cancel_;
    default: return none;
  }
}

void ProgressWindow::set_bar(Byte value) { bar_ = value > 100 ? 100 : value; }

void ProgressWindow::redraw() {
  ++redraws_;
  if (window_ && open_) {
    window_->draw(*this);
    return;
  }
  if (!screen_ || !open_) return;
  std::ostream& out = *screen_;
  // The block is four lines, each ended by a newline, so the cursor rests below it and moves up
  // four; the number must follow the count of lines. Each line is erased first, so a shorter text
  // leaves no remains.
  if (drawn_) out << "\x1b[4F";  // back to the first line of the window
  out << "\x1b[2K" << title_ << '\n'
      << "\x1b[2K" << user_ << '\n'
      << "\x1b[2K" << bar_line(bar_) << '\n'
      << "\x1b[2K" << pct_ << "   (" << cancel_ << ": Ctrl-C)\n";
  out.flush();
  drawn_ = true;
}

void iniciar_progreso(PRG& prg) {
  prg.TOTAL = 500;
  prg.CONTADOR = 0;
  prg.PORCENTAJE = 0;
  prg.MOSTRADO = 0;
}

void textos_iniciales(PRG& prg, ProgressWindow& window) {
  prg.MOSTRADO = 0;
  window.set_bar(0);
  window.set_text(PROGRESS::PCTTEXT, "0% Proceso");
  window.set_title("Generando   Reporte");
  window.set_text(PROGRESS::USERSTRING, "");
}

std::string texto_generando(Long treg) { return fmt::format("Generando Cheques {}", treg); }

void ACTUALIZAR_PROGRESO(PRG& prg, ProgressWindow& window) {
  prg.CONTADOR += 1;
  if (prg.PORCENTAJE >= 100) return;
  if (prg.TOTAL <= 0) return;  // no total set: nothing to measure against
  // Widened before multiplying, so the product cannot overflow Long. With TOTAL 500, calls 1 to 4
  // give 0, equal to MOSTRADO, and draw nothing; call 5 gives 1 and draws.
  const long long pct = static_cast<long long>(prg.CONTADOR) * 100 / prg.TOTAL;
  prg.PORCENTAJE = static_cast<Long>(pct > 100 ? 100 : pct);
  if (prg.PORCENTAJE == prg.MOSTRADO) return;
  prg.MOSTRADO = static_cast<Byte>(prg.PORCENTAJE);
  window.set_bar(prg.MOSTRADO);
  window.set_text(PROGRESS::PCTTEXT, fmt::format("{:>3}% Procesado", prg.PORCENTAJE));
  window.redraw();
}

// Does not lower the flag: a stop left from an earlier run counts until clear_cancel().
CancelOnInterrupt::CancelOnInterrupt() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  // Restartable system calls continue after the signal instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &sa, &former_[i]);
}

CancelOnInterrupt::~CancelOnInterrupt() {
  if (g_cancel != 0) return;  // a stop was asked for: a later signal must not cut the process's last words short
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &former_[i], nullptr);
}

bool cancel_requested() { return g_cancel != 0; }
void clear_cancel() { g_cancel = 0; }

}  // namespace pgw52
