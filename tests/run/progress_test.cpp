/*
 * Checks the progress window of a run and the handling of stop signals. Each ACTUALIZAR_PROGRESO
 * call counts one order in PRG, turns the count into a percentage and passes changes on to the
 * window, which draws to a stream the tests can read. The counter has to be initialised and the
 * window opened before that. The signal tests work on process-wide state, the cancel flag and the
 * signal handlers, so they clear the flag themselves.
 */
#include "run/progress.hpp"

#include <csignal>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

namespace pgw52 {
namespace {

// A run's window after the opening texts and `orders` orders found.
struct Progress {
  PRG prg;
  std::ostringstream screen;
  // Declared after screen because it keeps that stream's address: members are built in this order
  // and destroyed in reverse.
  ProgressWindow window{&screen};
  explicit Progress(int orders, Long treg = 100) {
    iniciar_progreso(prg);
    window.open();
    textos_iniciales(prg, window);
    for (int i = 0; i < orders; ++i) {
      window.set_text(PROGRESS::USERSTRING, texto_generando(treg));
      ACTUALIZAR_PROGRESO(prg, window);
      window.redraw();
    }
  }
};

TEST(ProgressTest, OpeningTexts) {
  Progress p(0);
  // Percentages are taken against this fixed total, not against the number of orders selected.
  EXPECT_EQ(p.prg.TOTAL, 500);
  EXPECT_EQ(p.window.title(), "Generando   Reporte");
  EXPECT_EQ(p.window.text(PROGRESS::PCTTEXT), "0% Proceso");
  EXPECT_EQ(p.window.text(PROGRESS::USERSTRING), "");
  EXPECT_EQ(p.window.text(PROGRESS::CANCEL), "Cancel");
  EXPECT_EQ(p.window.bar(), 0);
}

TEST(ProgressTest, ValuesAndTextsAfterSomeOrders) {
  struct Case {
    int orders;
    Long porcentaje;
    Byte mostrado;
    const char* pct_text;
  };
  // Five orders make one percent, rounded down: 4 of 500 is 0.8 and shows 0, 499 is 99.8 and shows
  // 99. At 650 the percentage stops at 100 while the counter goes on. The opening text stays until
  // the first change.
  for (const Case c :
       {Case{1, 0, 0, "0% Proceso"}, Case{4, 0, 0, "0% Proceso"}, Case{5, 1, 1, "  1% Procesado"},
        Case{9, 1, 1, "  1% Procesado"}, Case{50, 10, 10, " 10% Procesado"}, Case{499, 99, 99, " 99% Procesado"},
        Case{500, 100, 100, "100% Procesado"}, Case{650, 100, 100, "100% Procesado"}}) {
    Progress p(c.orders);
    EXPECT_EQ(p.prg.CONTADOR, c.orders);
    EXPECT_EQ(p.prg.PORCENTAJE, c.porcentaje) << c.orders;
    EXPECT_EQ(p.prg.MOSTRADO, c.mostrado) << c.orders;
    EXPECT_EQ(p.window.bar(), c.mostrado) << c.orders;
    EXPECT_EQ(p.window.text(PROGRESS::PCTTEXT), c.pct_text) << c.orders;
  }
}

TEST(ProgressTest, UpperLineCarriesTheShareReached) {
  Progress p(1, 100);
  EXPECT_EQ(p.window.text(PROGRESS::USERSTRING), "Generando Cheques 100");
  EXPECT_EQ(texto_generando(7), "Generando Cheques 7");
}

TEST(ProgressTest, ProgressRedrawsOnlyWhenThePercentageChanges) {
  PRG prg;
  iniciar_progreso(prg);
  std::ostringstream screen;
  ProgressWindow window(&screen);
  window.open();
  textos_iniciales(prg, window);
  EXPECT_EQ(screen.str(), "");  // nothing drawn until asked
  for (int i = 0; i < 10; ++i) ACTUALIZAR_PROGRESO(prg, window);
  EXPECT_EQ(window.redraws(), 2);  // at 1% and at 2%
  EXPECT_NE(screen.str().find("Generando   Reporte"), std::string::npos);
  EXPECT_NE(screen.str().find("  2% Procesado"), std::string::npos);
  for (int i = 0; i < 600; ++i) ACTUALIZAR_PROGRESO(prg, window);
  // One redraw for each value from 1 to 100, the last at call 500; the remaining 110 calls change
  // nothing.
  EXPECT_EQ(window.redraws(), 100);
  EXPECT_EQ(prg.CONTADOR, 610);
}

TEST(ProgressTest, WindowWithoutScreenDrawsNothing) {
  PRG prg;
  iniciar_progreso(prg);
  ProgressWindow window(nullptr);
  window.open();
  // Five calls reach 1%, the point where a redraw is due, so the missing stream is really put to
  // the test.
  for (int i = 0; i < 5; ++i) ACTUALIZAR_PROGRESO(prg, window);
  EXPECT_EQ(window.text(PROGRESS::PCTTEXT), "  1% Procesado");
}

TEST(ProgressTest, WithoutAStopAskedForTheFormerHandlingComesBack) {
  clear_cancel();
  { CancelOnInterrupt cancel; }
  for (const int signal : CancelOnInterrupt::kSignals) {
    struct sigaction now {};
    // With no new action given, sigaction() only reports the current one.
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << strsignal(signal);
  }
}

TEST(ProgressTest, EachStopSignalRaisesCancelAndLaterOnesAreHarmless) {
  for (const int signal : CancelOnInterrupt::kSignals) {
    SCOPED_TRACE(strsignal(signal));
    // The flag outlives the object that raised it, so the previous signal's request would still be
    // standing here.
    clear_cancel();
    {
      CancelOnInterrupt cancel;
      EXPECT_FALSE(cancel_requested());
      std::raise(signal);
      EXPECT_TRUE(cancel_requested());
      std::raise(signal);
      EXPECT_TRUE(cancel_requested());
    }
    std::raise(signal);  // after the run: the process still gets to its last words
    EXPECT_TRUE(cancel_requested());
  }
  // Leaves no pending stop for later tests in the same process.
  clear_cancel();
}

}  // namespace
}  // namespace pgw52
