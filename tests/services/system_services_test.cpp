#include <gtest/gtest.h>

#include <chrono>

#include "services/leervsv.hpp"
#include "services/o_getdev.hpp"
#include "services/identity.hpp"
#include "services/o_verifi.hpp"
#include "support/test_database.hpp"

using namespace pgw52;
using pgw52::test::TestDatabase;

namespace {

class AnsweringUser final : public UserInterface {
 public:
  void message(std::string_view text, std::string_view caption, int) override {
    messages.push_back(std::string(caption) + ": " + std::string(text));
  }
  std::optional<std::string> choose(std::string_view, const std::vector<std::string>& options) override {
    offered = options;
    return answer;
  }
  std::optional<bool> confirm(std::string_view) override { return std::nullopt; }
  bool interactive() const override { return true; }
  std::optional<std::string> answer;
  std::vector<std::string> offered;
  std::vector<std::string> messages;
};

TEST(SystemSettings, AMissingSettingIsCreatedWithItsDefaultAndNamesCompareExactly) {
  TestDatabase db;
  db.sql("INSERT INTO VSV (NOMBRE, VALOR) VALUES ('mch:cbte_bco', '7')");
  auto dm = db.module();
  EXPECT_EQ(LEERVSV(*dm, "MCH:Cbte_Bco", 0, "Descripcion", "Numerica", "0"), "0");
  EXPECT_EQ(LEERVSV(*dm, "MCH:Cbte_Bco", 0, "Otra", "Numerica", "5"), "0");  // now it exists
  EXPECT_EQ(LEERVSV(*dm, "mch:cbte_bco"), "7");
  auto c = db.connect();
  auto st = c->prepare("SELECT TIPO, DESCRIPCION FROM VSV WHERE NOMBRE = 'MCH:Cbte_Bco'");
  ASSERT_EQ(st->step(), Step::Row);
  EXPECT_EQ(st->column_text(0), "Numerica");
  EXPECT_EQ(st->column_text(1), "Descripcion");
}

// Another process holds the setting's row (a server database) or the whole
// file (SQLite) while the run creates the setting: the run waits its second,
// says that the value was not stored, and goes on with it.
TEST(SystemSettings, ASettingThatCannotBeStoredIsSaidAndTheRunGoesOnWithItsValue) {
  TestDatabase db;
  auto holder = db.connect();
  ASSERT_TRUE(holder->begin(1000));
  ASSERT_TRUE(holder->execute("INSERT INTO VSV (NOMBRE, VALOR) VALUES ('CIG:NRO_EGRESO', '7')"))
      << holder->last_error();
  auto dm = db.module();
  testing::internal::CaptureStderr();
  const auto t0 = std::chrono::steady_clock::now();
  const std::string value = LEERVSV(*dm, "CIG:NRO_EGRESO", 0, "Forma de generar nro egreso", "Numerica", "1");
  const auto waited = std::chrono::steady_clock::now() - t0;
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(holder->rollback());
  EXPECT_EQ(value, "1");
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_EQ(said.rfind("pgw52: la variable CIG:NRO_EGRESO no se pudo guardar (", 0), 0u) << said;
  EXPECT_NE(said.find("la corrida sigue con el valor '1'"), std::string::npos) << said;

  // Once the other process let go, the next run stores it.
  EXPECT_EQ(LEERVSV(*dm, "CIG:NRO_EGRESO", 0, "Forma de generar nro egreso", "Numerica", "1"), "1");
  dm->clear(File::VSV);
  dm->VSV.NOMBRE = "CIG:NRO_EGRESO";
  EXPECT_EQ(dm->fetch(File::VSV), kNoError);
}

TEST(SystemSettings, NumbersOfSettings) {
  const std::pair<const char*, Long> cases[] = {{"300", 300}, {" 12", 12}, {"-3", -3}, {"7x", 7}, {"abc", 0}, {"", 0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(setting_number(text), value) << text;
}

TEST(AccessCheck, ARowGrantsTheProcessAndNoRowRefusesItWithTheRoutinesOwnMessage) {
  TestDatabase db;
  db.sql("INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('ana', 'TESORERIA', 'PGW52')");
  auto dm = db.module();
  AnsweringUser ui;
  EXPECT_EQ(O_VERIFI(*dm, ui, "ana", "TESORERIA   ", "PGW52"), 1);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(O_VERIFI(*dm, ui, "ANA", "TESORERIA", "PGW52"), 0);
  EXPECT_EQ(O_VERIFI(*dm, ui, "ana", "TESORERIA", "PGW99"), 0);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1],
            "Acceso Denegado: El usuario ana no tiene acceso al proceso PGW99 de la aplicacion TESORERIA");
}

TEST(AccessCheck, OnceIdentitiesArePairedTheCheckGrantsOnlyTheUsersOfTheIdentityThatActs) {
  TestDatabase db;
  // On SQLite the identity is the system login; the test stands in for the lookup.
  const auto saved = os_login;
  os_login = [] { return std::string("cajera"); };
  auto dm = db.module();
  const std::string me = dm->identity();
  os_login = saved;
  if (!db.postgres()) {
    EXPECT_EQ(me, "cajera");
  }
  db.sql("INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('ana', 'TESORERIA', 'PGW52'), ('luis', 'TESORERIA', "
         "'PGW52');"
         "INSERT INTO IDENT (IDENTIDAD, USUARIO) VALUES ('" +
         me + "', 'ana'), ('otra', 'luis')");
  AnsweringUser ui;
  EXPECT_EQ(O_VERIFI(*dm, ui, "ana", "TESORERIA", "PGW52"), 1);
  EXPECT_EQ(O_VERIFI(*dm, ui, "luis", "TESORERIA", "PGW52"), 0);
  EXPECT_EQ(ui.messages,
            std::vector<std::string>{"Acceso Denegado: la identidad " + me + " no puede actuar como el usuario luis"});
}

TEST(DeviceChoice, PresetAnswersAskedOrCancelled) {
  TestDatabase db;
  auto dm = db.module();
  AnsweringUser ui;
  dm->KVT.PROCESO = "PGW52";
  O_GETDEV(*dm, ui, std::string("METAFILE"));
  EXPECT_EQ(dm->KVT.DESTINO.str(), "METAFILE");
  EXPECT_EQ(dm->GLO.GlobalResponse, 1);
  EXPECT_TRUE(ui.offered.empty());  // nothing asked

  ui.answer = "Email";
  O_GETDEV(*dm, ui, std::nullopt);
  EXPECT_EQ(ui.offered, (std::vector<std::string>{"Impresora", "Disco", "Archivo", "MetaFile", "Email"}));
  EXPECT_EQ(dm->KVT.DESTINO.str(), "Email");
  EXPECT_EQ(dm->KVT.PROCESO.str(), "PGW52");

  ui.answer.reset();
  O_GETDEV(*dm, ui, std::nullopt);
  EXPECT_TRUE(dm->KVT.PROCESO.blank());
  EXPECT_EQ(dm->GLO.GlobalResponse, 2);
}

}  // namespace
