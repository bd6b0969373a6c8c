// The selection window and the start of a session, driven like a clerk.
#include <unistd.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "desktop_fixture.hpp"
#include "login_dialog.hpp"
#include "selection_window.hpp"
#include "services/identity.hpp"

using namespace pgw52;
using namespace pgw52::desktop;
using namespace pgw52::desktop::test;

namespace {

// A demo company in a database of its own on the test server, and a clerk's
// role on it that acts as "tesorero": trusted, or, given a password, one of
// the roles the server asks for theirs. Both go with the object.
struct ClerkOnServer {
  // Nothing is thrown from here: a step that fails leaves its reason in `error` and ends the
  // construction. The object then still exists, so its destructor removes whatever had been made
  // up to that point.
  ClerkOnServer(const std::string& admin_uri, std::string role_password) : password(std::move(role_password)) {
    // The process id keeps test programs that run side by side apart, and the suffix does so for
    // the two kinds of clerk: process 4321 gets pgw52_desk4321 and pgw52_desk4321_clave. The names
    // go unquoted into SQL, which works because they hold only lower-case letters, digits and
    // underscores.
    name = "pgw52_desk" + std::to_string(::getpid()) + (password.empty() ? "" : "_clave");
    role = name + "_clerk";
    admin = open_connection(admin_uri, false, error);
    if (!admin) return;
    // PostgreSQL does not create a database inside a transaction block, so this statement is sent
    // on its own.
    if (!admin->execute("CREATE DATABASE " + name)) {
      error = admin->last_error();
      return;
    }
    // postgresql://postgres@HOST:PORT/DB: the same server, the new database, then the clerk's role.
    const std::string db = admin_uri.substr(0, admin_uri.rfind('/') + 1) + name;
    // The tables and the demo company come from the program's own init command. It has to run
    // before the grants below, which reach only the tables and sequences that exist at that
    // moment.
    const e2e::Outcome init = e2e::run_pgw52({"init", "--db", db, "--demo"});
    if (init.status != 0) {
      error = init.err;
      return;
    }
    auto c = open_connection(db, false, error);
    if (!c) return;
    // A role with a password also joins pgw52_con_clave, which marks it as one the server asks.
    // The password is placed between single quotes as it is, so it must not contain one.
    const std::string login =
        password.empty() ? " LOGIN" : " LOGIN PASSWORD '" + password + "' IN ROLE pgw52_con_clave";
    // This group role belongs to the whole server and may be left from an earlier run. CREATE ROLE
    // has no IF NOT EXISTS, so the block swallows the duplicate error instead, and the destructor
    // leaves the role in place.
    if (!password.empty() && !c->execute("DO $$BEGIN CREATE ROLE pgw52_con_clave NOLOGIN; EXCEPTION WHEN "
                                         "duplicate_object THEN NULL; END$$")) {
      error = c->last_error();
      return;
    }
    // The second IDENT row pairs another identity with "cajero". With it the login tests can tell
    // that the clerk is offered the users of their own role and no others.
    if (!c->execute("CREATE ROLE " + role + login + "; GRANT ALL ON ALL TABLES IN SCHEMA public TO " + role +
                    "; GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO " + role +
                    "; INSERT INTO IDENT (IDENTIDAD, USUARIO) VALUES ('" + role +
                    "', 'tesorero'), ('postgres', 'cajero')"))
      error = c->last_error();
    // Keeps everything up to "://", puts in the clerk's role, and continues from the "@" with
    // host, port and new database. The administrator's name is dropped, and no password is put in.
    // The given address needs an "@", since substr throws when find does not meet one.
    uri = db.substr(0, db.find("://") + 3) + role + db.substr(db.find('@'));
  }
  ~ClerkOnServer() {
    // Without the administrator's connection nothing was created, so there is nothing to remove.
    if (!admin) return;
    // The database goes before the role, because PostgreSQL refuses to drop a role that still
    // holds grants. FORCE ends sessions that are still open on it, and IF EXISTS covers a
    // construction that stopped halfway.
    admin->execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    admin->execute("DROP ROLE IF EXISTS " + role);
  }
  // The database and the role have one owner; a copy would drop them while the first object is
  // still in use.
  ClerkOnServer(const ClerkOnServer&) = delete;
  ClerkOnServer& operator=(const ClerkOnServer&) = delete;

  // `error` is empty only if every step went well, so a test checks it before it uses `uri`, which
  // is filled in at the very end.
  std::string password, name, role, uri, error;
  std::unique_ptr<Connection> admin;
};

// The orders the table shows, as KIND:CNS, top to bottom.
QStringList shown_orders(SelectionWindow& w) {
  // Reads the model behind the table, not the window's full list, so orders hidden by a filter are
  // left out and the order is the one on screen.
  auto* table = child<QTableView>(&w, "ordenes");
  QStringList keys;
  for (int r = 0; r < table->model()->rowCount(); ++r) {
    const QString kind = table->model()->index(r, PendingModel::Kind).data().toString();
    // The cell holds a word for the kind: "Individual" becomes N and anything else becomes G, the
    // same prefixes the command takes.
    keys << (kind == "Individual" ? "N:" : "G:") + table->model()->index(r, PendingModel::Order).data().toString();
  }
  return keys;
}

QString totals(SelectionWindow& w) { return child<QLabel>(&w, "totales")->text(); }

QStringList items(QComboBox* box) {
  QStringList all;
  for (int i = 0; i < box->count(); ++i) all << box->itemText(i);
  return all;
}

}  // namespace

// The tests follow a clerk from the settings and the login, through the list with its filters and
// checks, to the start of a run. The runs started here are cancelled at the device choice at the
// latest, so these tests post no order and print no cheque.
class DesktopSelection : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepare_test_process(); }
  // Runs before each test and data row. The window test below saves a size, which the tests after
  // it should not inherit.
  void init() { forget_settings(); }

  // One check of the settings for both front ends: what the desktop refuses at
  // the start of a session, `pgw52 run` refuses with the very same line.
  void aSettingIsRefusedWithTheCommandLinesOwnMessage_data() {
    // Each row is one line of the settings file that must be refused. The lines are added to a
    // file that is otherwise good, so the refusal can come only from the added line.
    QTest::addColumn<QString>("line");
    QTest::newRow("company longer than GLO:CIAUSR") << QString("company = \"%1\"").arg(QString(40, 'E'));
    QTest::newRow("copies out of range") << "copies = 0";
    QTest::newRow("font without its numbers") << "font = \"Tahoma\"";
    QTest::newRow("unknown mode") << "mode = \"ensayo\"";
  }
  void aSettingIsRefusedWithTheCommandLinesOwnMessage() {
    QFETCH(QString, line);
    DesktopCompany c;
    // A later key of the file replaces nothing: a company given twice is a
    // TOML error, so the fixture's company goes first.
    std::string text = e2e::file_text(c.config);
    // The 17 characters are the company line without its line break, so a blank line stays in its
    // place. If the fixture wrote that line differently, find would give npos and erase would
    // throw, instead of the test going on with two companies.
    if (line.startsWith("company")) text.erase(text.find("company = \"EMP01\"\n"), 17);
    e2e::write_text(c.config, text + line.toStdString() + "\n");
    std::string desktop;
    // Only UsageError counts as a refusal. Any other exception leaves the test function and fails
    // it.
    try {
      DeskSession session(read_settings(c.config, ""));
    } catch (const config::UsageError& e) {
      desktop = e.message;
    }
    QVERIFY2(!desktop.empty(), "the desktop took the setting");
    // The order N:1 need not exist, since the settings are refused before any order is looked for.
    // The command must leave with status 2 and print the desktop's message with "pgw52: " in front
    // and a line break behind.
    const e2e::Outcome cli = e2e::run_pgw52({"run", "--config", c.config, "--user", "tesorero", "N:1"});
    QCOMPARE(cli.status, 2);
    QCOMPARE(QString::fromStdString(cli.err), QString::fromStdString("pgw52: " + desktop + "\n"));
  }

  void loginOffersTheUsersWithTheRunsAccessWhileTheDatabaseDoesNotRestrictThem() {
    DesktopCompany c;
    // "cajero" gets access to the process, but under another application. Seeing "tesorero" alone
    // in the list shows that the application counts as well as the process.
    c.company.sql("INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('cajero', 'OTRA', 'PGW52')");
    DeskSession session(read_settings(c.config, ""));
    LoginDialog login(session);
    login.show();
    screenshot(&login, "ingreso");
    auto* user = child<QComboBox>(&login, "usuario");
    QCOMPARE(items(user), QStringList{"tesorero"});
    QVERIFY(child<QLabel>(&login, "identidad")->text().contains("no restringe los usuarios"));
    QVERIFY(!child<QLineEdit>(&login, "clave")->isVisible());  // SQLite: the operating-system login
    QTest::keyClick(user, Qt::Key_Return);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromStdString(session.user()), QString("tesorero"));
    // The chosen user has to reach the run's own data too, not just the session.
    QCOMPARE(QString::fromStdString(std::string(session.db().KVT.USUARIO.clipped())), QString("tesorero"));
  }

  void loginOffersOnlyTheUsersTheIdentityMayActAsAndTheAccessCheckStillDecides() {
    DesktopCompany c;
    const std::string me = os_login();
    // Three users, each a different case. "tesorero" is paired with this identity and has access.
    // "auditor" is paired but has no access, so it is offered and then refused. "cajero" has
    // access but is paired with another identity, so it is not offered at all.
    c.company.sql("INSERT INTO IDENT (IDENTIDAD, USUARIO) VALUES ('" + me + "', 'tesorero'), ('" + me +
                  "', 'auditor'), ('otra', 'cajero');"
                  "INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('cajero', 'TESORERIA', 'PGW52')");
    DeskSession session(read_settings(c.config, ""));
    LoginDialog login(session);
    login.show();
    auto* user = child<QComboBox>(&login, "usuario");
    QCOMPARE(items(user), (QStringList{"auditor", "tesorero"}));
    QCOMPARE(child<QLabel>(&login, "identidad")->text(), QString("Identidad %1.").arg(QString::fromStdString(me)));
    // Paired with the identity but without the run's access row: refused as the run refuses.
    user->setCurrentIndex(0);
    QString refused;
    WindowScript script;
    script.then("mensaje", [&](QWidget* box) {
      auto* m = static_cast<QMessageBox*>(box);
      refused = m->windowTitle() + ": " + m->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::keyClick(user, Qt::Key_Return);
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QCOMPARE(
        refused,
        QString("Acceso Denegado: El usuario auditor no tiene acceso al proceso PGW52 de la aplicacion TESORERIA"));
    // A QDialog holds this value until it is accepted, so it tells here that the refusal did not
    // let the clerk in. The same window is used for the second try below.
    QCOMPARE(login.result(), int(QDialog::Rejected));

    user->setCurrentIndex(1);
    QTest::keyClick(user, Qt::Key_Return);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromStdString(session.user()), QString("tesorero"));
  }

  // Needs a PostgreSQL server named by the environment and is skipped without one. The empty
  // password makes a role that the server lets in without asking, so the session is already
  // connected when the login opens.
  void loginOnPostgresConnectsAsTheClerksOwnRoleAndOffersItsUsers() {
    const char* server = std::getenv("PGW52_TEST_POSTGRES");
    if (!server || !*server) QSKIP("PGW52_TEST_POSTGRES names no test server");
    const ClerkOnServer clerk(server, "");
    QVERIFY2(clerk.error.empty(), clerk.error.c_str());
    DesktopCompany c;
    // The whole settings file is replaced, so the session works on the server's database; the
    // fixture's company serves only for its file.
    e2e::write_text(c.config, "db = \"" + clerk.uri + "\"\napplication = \"TESORERIA\"\ncompany = \"EMP01\"\n");
    DeskSession session(read_settings(c.config, ""));
    QVERIFY(session.connected());  // the test server trusts this role: no password is due
    QCOMPARE(session.role(), clerk.role);
    LoginDialog login(session);
    login.show();
    QCOMPARE(items(child<QComboBox>(&login, "usuario")), QStringList{"tesorero"});
    QTest::keyClick(child<QComboBox>(&login, "usuario"), Qt::Key_Return);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    // On PostgreSQL the identity is the database role, where the SQLite test above had the
    // operating-system login.
    QCOMPARE(session.identity(), clerk.role);
  }

  // Takes one login window through a refused password, a good one, and then the choice of user.
  void loginOnPostgresAsksTheRolesPasswordAndSaysWhenTheServerRefusesIt() {
    const char* server = std::getenv("PGW52_TEST_POSTGRES");
    if (!server || !*server) QSKIP("PGW52_TEST_POSTGRES names no test server");
    // The spaces and the ñ show that the typed text reaches the server unchanged.
    const ClerkOnServer clerk(server, "clave de prueba ñ");
    QVERIFY2(clerk.error.empty(), clerk.error.c_str());
    // Neither a password file nor the environment gives it: the clerk types it.
    const QByteArray passfile = qgetenv("PGPASSFILE"), password = qgetenv("PGPASSWORD");
    // Pointing at a path that does not exist also keeps the client library from reading the
    // default password file in the home folder, which it would do if the variable were merely
    // removed.
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    qunsetenv("PGPASSWORD");
    // Restoring in a destructor also covers the checks below that leave the function early; the
    // tests that follow need the original environment.
    struct Restore {
      QByteArray passfile, password;
      ~Restore() {
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing, so isNull tells the two apart. PGPASSWORD was removed above and
        // has to be set again only if it existed.
        passfile.isNull() ? qunsetenv("PGPASSFILE") : qputenv("PGPASSFILE", passfile);
        if (!password.isNull()) qputenv("PGPASSWORD", password);
      }
    } restore{passfile, password};
    DesktopCompany c;
    e2e::write_text(c.config, "db = \"" + clerk.uri + "\"\napplication = \"TESORERIA\"\ncompany = \"EMP01\"\n");
    DeskSession session(read_settings(c.config, ""));
    // A missing password is not an error for the session: it is built without a connection, and
    // the login window completes it.
    QVERIFY(!session.connected());
    LoginDialog login(session);
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    auto* clave = child<QLineEdit>(&login, "clave");
    QVERIFY(clave->isVisible());
    // The users are read from the database, so there is nothing to offer until the password has
    // opened it.
    QVERIFY(!child<QComboBox>(&login, "usuario")->isVisible());
    QVERIFY(child<QLabel>(&login, "identidad")->text().contains(QString::fromStdString(clerk.role)));
    screenshot(&login, "ingreso_clave");

    // A wrong password: one message with the server's reason, and the login stays for another try.
    QString said;
    WindowScript script;
    script.then("aviso_ingreso", [&](QWidget* box) {
      said = static_cast<QMessageBox*>(box)->text();
      screenshot(box, "ingreso_clave_rechazada");
      QTest::keyClick(box, Qt::Key_Return);
    });
    type_text(clave, "otra clave");
    QTest::keyClick(clave, Qt::Key_Return);
    QVERIFY2(script.finished(), qPrintable(script.left()));
    // The second part is the server's own text, so this check expects a server that reports in
    // English.
    QVERIFY2(
        said.startsWith("no se puede conectar con la base de datos") && said.contains("password authentication failed"),
        qPrintable(said));
    QVERIFY(!session.connected());
    QVERIFY(login.isVisible());

    // Emptied first, so that the good password is not added to whatever the refused try left in
    // the field.
    clave->clear();
    type_text(clave, QString::fromStdString(clerk.password));
    QTest::keyClick(clave, Qt::Key_Return);
    QVERIFY(session.connected());
    QVERIFY(clave->text().isEmpty());  // the password is not kept in the window
    // After the password the same window stays open with the users, and it takes another Return to
    // accept one.
    QCOMPARE(items(child<QComboBox>(&login, "usuario")), QStringList{"tesorero"});
    QTest::keyClick(child<QComboBox>(&login, "usuario"), Qt::Key_Return);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(session.identity(), clerk.role);
  }

  void filtersNarrowTheListByBankDateAndText() {
    DesktopCompany c;
    // Spreads the orders over three days: OP-0003 on December 1, OP-0001 on December 31 and the
    // others on December 22. OP-0005 is marked as posted and so leaves the list, which then holds
    // five orders sorted by date.
    c.company.sql("UPDATE CIG SET FECHA = '2026-12-01' WHERE CNSCIG = 'OP-0003';"
                  "UPDATE CIG SET FECHA = '2026-12-31' WHERE CNSCIG = 'OP-0001';"
                  "UPDATE CIG SET CONTABILIZADO = 1 WHERE CNSCIG = 'OP-0005'");
    SelectionWindow w(c.open());
    w.show();
    auto* bank = child<QComboBox>(&w, "banco");
    auto* from = child<QDateEdit>(&w, "desde");
    auto* until = child<QDateEdit>(&w, "hasta");
    auto* text = child<QLineEdit>(&w, "buscar");
    QCOMPARE(bank->count(), 3);  // all banks, 01 and 02
    struct Case {
      const char* bank;
      QDate from, until;
      const char* text;
      QStringList expected;
    };
    // The field's earliest date stands for "no limit". It is used for both fields, so the two need
    // the same minimum.
    const QDate none = from->minimumDate();
    // Both limits include their own day: December 22 to December 22 keeps the three orders of that
    // day. The text search ignores accents and case. The last row joins two filters that each
    // match something, but no order in common, and so expects an empty list.
    const Case cases[] = {
        {"Todos los bancos", none, none, "", {"N:OP-0003", "N:OP-0002", "N:OP-0004", "G:GL-0001", "N:OP-0001"}},
        {"01 Banco Uno", none, none, "", {"N:OP-0003", "N:OP-0001"}},
        {"02 Banco del Sur", none, none, "", {"N:OP-0002", "N:OP-0004", "G:GL-0001"}},
        {"Todos los bancos", QDate(2026, 12, 2), none, "", {"N:OP-0002", "N:OP-0004", "G:GL-0001", "N:OP-0001"}},
        {"Todos los bancos", none, QDate(2026, 12, 22), "", {"N:OP-0003", "N:OP-0002", "N:OP-0004", "G:GL-0001"}},
        {"Todos los bancos", QDate(2026, 12, 22), QDate(2026, 12, 22), "", {"N:OP-0002", "N:OP-0004", "G:GL-0001"}},
        {"Todos los bancos", none, none, "papeleria", {"N:OP-0002", "N:OP-0004", "G:GL-0001"}},  // without its accent
        {"Todos los bancos", none, none, "800100200", {"N:OP-0001"}},
        {"Todos los bancos", none, none, "gl-0001", {"G:GL-0001"}},
        {"01 Banco Uno", none, none, "papelería", {}},
    };
    // Every case sets all four filters, so none depends on what the case before it left.
    for (const Case& k : cases) {
      bank->setCurrentIndex(bank->findText(k.bank));
      from->setDate(k.from);
      until->setDate(k.until);
      text->clear();
      type_text(text, QString::fromUtf8(k.text));
      QCOMPARE(shown_orders(w), k.expected);
    }
    screenshot(&w, "seleccion_filtrada");
  }

  void checksSelectAllAndTheRunningTotal() {
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    QCOMPARE(totals(w), QString("Seleccionadas: 0 · Total: 0.00"));
    QTest::keyClick(child<QTableView>(&w, "ordenes"), Qt::Key_Space);  // the first row is the current one
    QCOMPARE(totals(w), QString("Seleccionadas: 1 · Total: 1,900,000.00"));
    check_order(w, "OP-0002");
    QCOMPARE(totals(w), QString("Seleccionadas: 2 · Total: 2,134,567.50"));
    check_order(w, "OP-0001");  // Space again unchecks it
    QCOMPARE(totals(w), QString("Seleccionadas: 1 · Total: 234,567.50"));

    // Select all takes what the filter shows; checks outside the filter stay and are told.
    auto* bank = child<QComboBox>(&w, "banco");
    // Bank 01 shows OP-0001 and OP-0003, while OP-0002, checked before, is hidden. Selecting all
    // gives 1,900,000.00 + 90,000.00 + 234,567.50 = 2,224,567.50, with one order outside the
    // filter. Clearing then takes away only the two shown and leaves the 234,567.50.
    bank->setCurrentIndex(bank->findText("01 Banco Uno"));
    click(&w, "todas");
    QCOMPARE(totals(w), QString("Seleccionadas: 3 · Total: 2,224,567.50 (1 fuera del filtro)"));
    click(&w, "ninguna");
    QCOMPARE(totals(w), QString("Seleccionadas: 1 · Total: 234,567.50 (1 fuera del filtro)"));
    bank->setCurrentIndex(0);
    click(&w, "todas");
    QCOMPARE(totals(w), QString("Seleccionadas: 6 · Total: 2,584,567.50"));
    screenshot(&w, "seleccion_todas");
  }

  void generateFillsTheSelectionQueueAndTheKindOfRun() {
    DesktopCompany c;
    DeskSession& session = c.open();
    SelectionWindow w(session);
    w.show();
    // Checked in the opposite order to the list, so the comparison below can tell the list's order
    // from the order of the clicks.
    check_order(w, "GL-0001");
    check_order(w, "OP-0002");
    click(&w, "solo_imprimir");
    WindowScript script;
    // Cancelling here ends the run after the queue was filled; the queue is still there to be read
    // afterwards.
    script.then("dispositivo", [](QWidget* d) { click(d, "cancelar"); });
    click(&w, "generar");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    QStringList queued;
    for (const QGCIG_Record& q : session.db().GLO.QGCIG)
      queued << QString::fromStdString(q.TIPO.str() + ":" + q.CNS.str());
    QCOMPARE(queued, QStringList({"N:OP-0002", "G:GL-0001"}));  // in the list's order
    QCOMPARE(std::string(session.db().GLO.STRING99.view()), std::string("1"));
  }

  void windowStateIsRememberedButNotTheKindOfRun() {
    DesktopCompany c;
    DeskSession& session = c.open();
    {
      // The first window is closed and destroyed before the second is made, so the size can pass
      // between them only through what was saved. The odd numbers keep a default size from
      // matching by chance.
      SelectionWindow w(session);
      w.show();
      w.resize(777, 555);
      click(&w, "solo_imprimir");
      w.close();
    }
    SelectionWindow again(session);
    again.show();
    QCOMPARE(again.size(), QSize(777, 555));
    QVERIFY(!child<QRadioButton>(&again, "solo_imprimir")->isChecked());
    QVERIFY(!child<QRadioButton>(&again, "contabilizar")->isChecked());
  }

  // Without a kind chosen, "generar" gives a message and neither fills the queue nor starts a run.
  // Once a run has started, the choice is cleared again, even if that run was cancelled at the
  // device choice.
  void theKindOfRunIsChosenForEveryRun() {
    DesktopCompany c;
    DeskSession& session = c.open();
    SelectionWindow w(session);
    w.show();
    check_order(w, "OP-0001");
    QString said;
    WindowScript unchosen;
    unchosen.then("elegir_corrida", [&](QWidget* box) {
      said = static_cast<QMessageBox*>(box)->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    click(&w, "generar");
    QVERIFY2(unchosen.finished(), qPrintable(unchosen.left()));
    QCOMPARE(said,
             QString("Elija el tipo de corrida: «Contabilizar e imprimir» o «Solo imprimir (sin contabilizar)»."));
    QVERIFY(!w.last_run());  // no run began
    QVERIFY(session.db().GLO.QGCIG.empty());

    click(&w, "solo_imprimir");
    WindowScript run;
    run.then("dispositivo", press("cancelar"));
    click(&w, "generar");
    QVERIFY2(run.finished(), qPrintable(run.left()));
    QVERIFY(w.last_run());
    // The next run asks again.
    QVERIFY(!child<QRadioButton>(&w, "solo_imprimir")->isChecked());
    QVERIFY(!child<QRadioButton>(&w, "contabilizar")->isChecked());
  }

  void aPostingRunGoesOnlyWhenTheClerkConfirmsIt_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("goes");
    QTest::newRow("Volver") << "volver" << false;
    QTest::newRow("Esc") << "esc" << false;
    // The default button is the one that goes back, so a hasty Return posts nothing.
    QTest::newRow("Return takes the default, Volver") << "return" << false;
    QTest::newRow("Contabilizar") << "contabilizar" << true;
  }

  void aPostingRunGoesOnlyWhenTheClerkConfirmsIt() {
    QFETCH(QString, answer);
    QFETCH(bool, goes);
    DesktopCompany c;
    SelectionWindow w(c.open());
    w.show();
    check_order(w, "OP-0001");
    check_order(w, "OP-0002");
    click(&w, "contabilizar");
    QString asked;
    bool device_asked = false;
    WindowScript script;
    // Exactly one of the four lines applies to a data row.
    script.then("confirmar", [&](QWidget* box) {
      asked = static_cast<QMessageBox*>(box)->text();
      if (answer == "volver") click(box, "no");
      if (answer == "esc") QTest::keyClick(box, Qt::Key_Escape);
      if (answer == "return") QTest::keyClick(box, Qt::Key_Return);
      if (answer == "contabilizar") click(box, "si");
    });
    // Only a confirmed run gets as far as the device choice. For the other answers the script ends
    // with the confirmation, and the empty last_run() shows that nothing was started.
    if (goes)
      script.then("dispositivo", [&](QWidget* d) {
        device_asked = true;
        click(d, "cancelar");
      });
    click(&w, "generar");
    QVERIFY2(script.finished(), qPrintable(script.left()));
    // The count and total of the selection: 1,900,000.00 and 234,567.50.
    QVERIFY2(asked.startsWith("Se contabilizan 2 órdenes por un total de 2,134,567.50 y se imprimen sus cheques."),
             qPrintable(asked));
    QCOMPARE(device_asked, goes);
    QCOMPARE(bool(w.last_run()), goes);
    // Holds for all four rows: the confirmed run is cancelled at the device choice, before its
    // first order.
    QCOMPARE(c.company.scalar("SELECT CONTABILIZADO FROM CIG WHERE CNSCIG = 'OP-0001'"), std::string("0"));
    // A posting run that was not confirmed keeps the choice for the clerk's next try.
    QCOMPARE(child<QRadioButton>(&w, "contabilizar")->isChecked(), !goes);
  }
};

// As the class is declared in this .cpp file, its moc code is included right after the main
// function.
QTEST_MAIN(DesktopSelection)
#include "selection_test.moc"
