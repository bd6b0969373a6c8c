/*
 * Checks how PrintPreviewClass decides whether attached pages are printed: ShowPreview returns 1
 * for yes and 0 for no. The answer comes from a typed line, from a window given to show_on, or
 * from the preset when there is no terminal or its input ends. A printer check, when set, can turn
 * the answer into a no whatever the user would say. String streams stand in for the terminal.
 */
#include "platform/preview.hpp"

#include <sstream>

#include <gtest/gtest.h>

namespace pgw52 {
namespace {

// PreviewIo holds pointers to these streams, so the Dialogue must outlive the preview built from
// it.
struct Dialogue {
  std::istringstream in;
  std::ostringstream out;
  PreviewIo io() {
    PreviewIo io;
    io.interactive = true;
    io.in = &in;
    io.out = &out;
    return io;
  }
};

TEST(PreviewTest, WithoutTerminalTheAnswerIsThePreset) {
  std::ostringstream out;
  PreviewIo io;
  io.out = &out;  // not interactive
  PrintPreviewClass preview(io);
  preview.AttachPages({"/tmp/p1.wmf"}, "/tmp/p.pdf");
  EXPECT_EQ(preview.ShowPreview(), 0);
  preview.set_preset_answer(true);
  EXPECT_EQ(preview.ShowPreview(), 1);
  EXPECT_EQ(out.str(), "");
}

TEST(PreviewTest, OnATerminalTheUserAnswers) {
  struct Case {
    const char* typed;
    Byte decision;
    int questions;
  };
  // A whole line must be s, y or n, in either case, and blanks around it are ignored. For "quiza",
  // "si", "s" the first two lines are not understood and the question is repeated, giving three;
  // after "x" the input ends at the second question and the preset 0 stands.
  for (const Case c : {Case{"s\n", 1, 1}, Case{"S\n", 1, 1}, Case{"y\n", 1, 1}, Case{"n\n", 0, 1}, Case{" N \n", 0, 1},
                       Case{"quiza\nsi\ns\n", 1, 3}, Case{"x\n", 0, 2}}) {
    Dialogue d;
    d.in.str(c.typed);
    PrintPreviewClass preview(d.io());
    preview.AttachPages({"/tmp/p1.wmf"}, "/tmp/paginas.pdf");
    EXPECT_EQ(preview.ShowPreview(), c.decision) << c.typed;
    const std::string said = d.out.str();
    EXPECT_NE(said.find("/tmp/paginas.pdf"), std::string::npos);
    std::size_t asked = 0;
    for (auto at = said.find("¿Imprimir? (s/n): "); at != std::string::npos; at = said.find("¿Imprimir?", at + 1))
      ++asked;
    EXPECT_EQ(asked, std::size_t(c.questions)) << c.typed;
  }
}

TEST(PreviewTest, NoMoreAnswersOnTheTerminalGivesThePreset) {
  Dialogue d;
  PrintPreviewClass preview(d.io());
  preview.set_preset_answer(true);
  EXPECT_EQ(preview.ShowPreview(), 1);
}

TEST(PreviewTest, PageListOptionNamesEveryPageAndEndPreviewLetsGo) {
  Dialogue d;
  d.in.str("n\n");
  PrintPreviewClass preview(d.io());
  preview.AttachPages({"/tmp/a001.wmf   ", "/tmp/a002.wmf"}, "/tmp/a.pdf");
  preview.ShowPreview();
  EXPECT_EQ(d.out.str().find("a001.wmf"), std::string::npos);
  preview.SetOption(PREVIEW_LIST_PAGES);
  preview.SetOption(PREVIEW_OPEN_VIEWER);
  // clear() resets any end-of-input state from the first round, which would make reads fail even
  // with new text.
  d.in.clear();
  d.in.str("n\n");
  d.out.str("");
  preview.ShowPreview();
  EXPECT_NE(d.out.str().find("  /tmp/a001.wmf\n  /tmp/a002.wmf\n"), std::string::npos) << d.out.str();
  preview.EndPreview();
  EXPECT_TRUE(preview.pages().empty());
  EXPECT_TRUE(preview.pages_pdf().empty());
  EXPECT_FALSE(preview.option(PREVIEW_LIST_PAGES));
}

// A preview whose pages are already in their copies offers printing only when
// a printer answers; otherwise it says why and answers no, on the terminal and
// in a window alike.
TEST(PreviewTest, PrintingIsOfferedOnlyWhenThePrinterCheckFindsOne) {
  struct Window final : PreviewScreen {
    std::string told;
    bool show(std::size_t, const PageDrawer&, const std::string& no_printer) override {
      told = no_printer;
      return true;  // the user would print
    }
  };
  std::string problem = "El servidor de impresoras localhost no responde";
  const std::string said = "ninguna impresora responde (El servidor de impresoras localhost no responde): las "
                           "páginas quedan en sus copias";

  Dialogue d;
  // A yes is waiting in the input, so the 0 below can only come from the printer check.
  d.in.str("s\n");
  PrintPreviewClass preview(d.io());
  // The lambda reads problem by reference and is asked again at a later ShowPreview, so clearing
  // the string changes the outcome without a new call here.
  preview.offer_printing_when([&] { return problem; });
  preview.AttachPages({"/tmp/p1.wmf"}, "/tmp/p.pdf");
  EXPECT_EQ(preview.ShowPreview(), 0);
  EXPECT_NE(d.out.str().find("pgw52: " + said + "\n"), std::string::npos) << d.out.str();
  EXPECT_EQ(d.out.str().find("¿Imprimir?"), std::string::npos) << d.out.str();

  Window window;
  preview.show_on(&window, {});
  EXPECT_EQ(preview.ShowPreview(), 0);
  EXPECT_EQ(window.told, said);

  problem.clear();  // a printer answers now
  EXPECT_EQ(preview.ShowPreview(), 1);
  EXPECT_EQ(window.told, "");
}

TEST(PreviewTest, PrintOptionWords) {
  bool print = false;
  EXPECT_TRUE(parse_print_option("yes", print));
  EXPECT_TRUE(print);
  EXPECT_TRUE(parse_print_option("NO", print));
  EXPECT_FALSE(print);
  // "si" is not an accepted word here, just as it is not at the terminal question.
  EXPECT_FALSE(parse_print_option("si", print));
}

}  // namespace
}  // namespace pgw52
