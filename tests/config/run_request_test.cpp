// The run request into the run's working data, as every front end fills it.
#include <gtest/gtest.h>

#include "config/run_request.hpp"

namespace pgw52::config {
namespace {

// Both tests start from this request, so a changed value here shifts what each expects. The second
// order has a blank inside its number, which has to survive the split at the colon.
RunRequest sample_request() {
  RunRequest r;
  r.orders = {"N:12", "G:ANTICIPO 7"};
  r.mode = "post";
  r.user = "tesorero";
  r.application = "TESORERIA";
  r.company = "EMP01";
  r.tmpfile = "salida/cheques";
  r.copies = 2;
  r.landscape = true;
  r.font = FontChoice{"Tahoma", 10, 0, 1};
  return r;
}

TEST(RunRequest, FillsTheSelectionTheKindOfRunAndTheSettings) {
  GLO_Globals GLO;
  KVT_Settings KVT;
  fill_run_data(sample_request(), GLO, KVT);
  ASSERT_EQ(GLO.QGCIG.size(), 2u);
  EXPECT_EQ(GLO.QGCIG[1].TIPO.clipped(), "G");
  // "G:ANTICIPO 7" splits into type "G" and number "ANTICIPO 7".
  EXPECT_EQ(GLO.QGCIG[1].CNS.clipped(), "ANTICIPO 7");
  // Mode "post" is stored as "0", and "print" as "1" in the next test.
  EXPECT_EQ(GLO.STRING99.view(), "0");
  EXPECT_EQ(GLO.CIAUSR.view(), "EMP01");
  EXPECT_EQ(KVT.USUARIO.view(), "tesorero");
  EXPECT_EQ(KVT.TMPFILE.clipped(), "salida/cheques");
  EXPECT_EQ(KVT.NCOPIAS, 2);
  EXPECT_EQ(KVT.LANDSCAPE, 1);
  EXPECT_EQ(KVT.SLCFONT, 1);
  EXPECT_EQ(KVT.TYPEFACE.clipped(), "Tahoma");
  EXPECT_EQ(KVT.FONTSTYLE, 1);
}

TEST(RunRequest, ATextTheRecordsCannotHoldIsRefusedAndNothingIsFilled) {
  struct Case {
    const char* what;
    void (*spoil)(RunRequest&);
    const char* message;
  };
  // Each case spoils one field of a good request, so the message can only come from that field.
  // The lambdas capture nothing, which lets them convert to the plain function pointer. The font
  // case relies on the sample having a font to dereference.
  const Case cases[] = {
      {"company of 21", [](RunRequest& r) { r.company = std::string(21, 'E'); }, "--company es demasiado largo"},
      {"user of 31", [](RunRequest& r) { r.user = std::string(31, 'u'); }, "--user es demasiado largo"},
      {"face of 21", [](RunRequest& r) { r.font->face = std::string(21, 'T'); }, "--font es demasiado largo"},
      {"genprint outside Windows-1252", [](RunRequest& r) { r.genprint = "Caja \xE2\x9C\x93"; },
       "--genprint tiene un carácter que los registros de la base de datos no pueden guardar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GLO_Globals GLO;
    KVT_Settings KVT;
    // This request differs from the sample in what is checked after the refusal: one order against
    // two, "1" against "0", "OTRA" against "EMP01", one copy against two. A partial fill would
    // therefore show.
    RunRequest before = sample_request();
    before.orders = {"N:1"};
    before.mode = "print";
    before.company = "OTRA";
    before.copies = 1;
    fill_run_data(before, GLO, KVT);
    RunRequest r = sample_request();
    c.spoil(r);
    try {
      fill_run_data(r, GLO, KVT);
      // Reached only when no exception came; without it a request that was accepted would slip
      // past the catch.
      ADD_FAILURE() << "taken";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.message, c.message);
    }
    // The earlier request's data stand whole: neither the new selection nor a setting before the refused one.
    ASSERT_EQ(GLO.QGCIG.size(), 1u);
    EXPECT_EQ(GLO.STRING99.view(), "1");
    EXPECT_EQ(GLO.CIAUSR.view(), "OTRA");
    EXPECT_EQ(KVT.NCOPIAS, 1);
  }
}

}  // namespace
}  // namespace pgw52::config
