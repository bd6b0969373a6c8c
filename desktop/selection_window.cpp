/*
 * Shows the pending orders and starts check runs over the ones the clerk has checked. Orders go
 * from the session into model_, filter_ narrows what the table shows, and check marks live in the
 * model, so they don't depend on what is visible. reload() is the one way in for data: it replaces
 * the model's orders, then rebuilds the bank list, the filter and the totals in that order. Table
 * indexes belong to filter_ and must be mapped to the source before model_ is asked about a row.
 * generate() takes the model's selection, hands it to launch_run and reloads afterwards.
 */
#include "selection_window.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

#include <map>

#include "calibration_dialog.hpp"
#include "date_field.hpp"
#include "register_window.hpp"
#include "texts.hpp"

namespace pgw52::desktop {
// Builds the widgets first, then the tab order, then the connections, and loads data last, because
// reload() uses the combo box, table, labels and status bar. The widgets have central or one of
// its children as parent, so Qt deletes them with the window; model_ and filter_ are members. The
// session is held by reference and must outlive the window.
SelectionWindow::SelectionWindow(DeskSession& session, QWidget* parent)
    : QMainWindow(parent), open_url(&QDesktopServices::openUrl), session_(session) {
  setObjectName("seleccion");
  setWindowTitle(qtr("Pago de órdenes con cheque — %1, usuario %2")
                     .arg(from_utf8(session.settings().company), from_utf8(session.user())));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* filters = new QHBoxLayout;
  bank_ = new QComboBox(central);
  bank_->setObjectName("banco");
  from_ = open_date(central, "desde");
  until_ = open_date(central, "hasta");
  text_ = new QLineEdit(central);
  text_->setObjectName("buscar");
  text_->setPlaceholderText(qtr("Orden, proveedor o NIT"));
  text_->setClearButtonEnabled(true);
  auto label = [central](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, central);
    l->setBuddy(buddy);
    return l;
  };
  filters->addWidget(label(qtr("&Banco:"), bank_));
  filters->addWidget(bank_);
  filters->addWidget(label(qtr("&Desde:"), from_));
  filters->addWidget(from_);
  filters->addWidget(label(qtr("&Hasta:"), until_));
  filters->addWidget(until_);
  filters->addWidget(label(qtr("Bus&car:"), text_));
  filters->addWidget(text_, 1);
  layout->addLayout(filters);

  // The table sees only the filter's rows, so its row 0 may be, say, row 5 of model_. Code that
  // starts from a table index goes through mapToSource first.
  filter_.setSourceModel(&model_);
  table_ = new QTableView(central);
  table_->setObjectName("ordenes");
  table_->setModel(&filter_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  // Key presses meant for the table pass through eventFilter() before the table handles them.
  table_->installEventFilter(this);
  layout->addWidget(table_, 1);

  auto* checks = new QHBoxLayout;
  auto* all = new QPushButton(qtr("Seleccionar &todas"), central);
  all->setObjectName("todas");
  auto* none = new QPushButton(qtr("&Quitar selección"), central);
  none->setObjectName("ninguna");
  totals_ = new QLabel(central);
  totals_->setObjectName("totales");
  checks->addWidget(all);
  checks->addWidget(none);
  auto* register_button = new QPushButton(qtr("&Registro de cheques…"), central);
  register_button->setObjectName("registro");
  register_button->setToolTip(qtr("Los cheques emitidos: reimprimir, anular, cancelar, pago positivo (Alt+R)"));
  checks->addWidget(register_button);
  checks->addStretch();
  checks->addWidget(totals_);
  layout->addLayout(checks);

  auto* run = new QHBoxLayout;
  auto* kind = new QGroupBox(qtr("Corrida"), central);
  auto* kind_layout = new QHBoxLayout(kind);
  posting_ = new QRadioButton(qtr("C&ontabilizar e imprimir"), kind);
  posting_->setObjectName("contabilizar");
  printing_ = new QRadioButton(qtr("Solo im&primir (sin contabilizar)"), kind);
  printing_->setObjectName("solo_imprimir");
  kind_layout->addWidget(posting_);
  kind_layout->addWidget(printing_);
  // No kind is chosen until the clerk chooses one, for every run.
  mode_ = new QButtonGroup(kind);
  mode_->addButton(posting_);
  mode_->addButton(printing_);
  generate_ = new QPushButton(qtr("&Generar cheques"), central);
  generate_->setObjectName("generar");
  generate_->setDefault(true);
  auto* refresh = new QPushButton(qtr("Actuali&zar"), central);
  refresh->setObjectName("actualizar");
  refresh->setShortcut(QKeySequence::Refresh);
  auto* calibrate = new QPushButton(qtr("Ca&librar impresora…"), central);
  calibrate->setObjectName("calibrar");
  calibrate->setToolTip(qtr("Dónde pone cada impresora el cheque sobre el formulario (Alt+L)"));
  run->addWidget(kind);
  run->addStretch();
  run->addWidget(calibrate);
  run->addWidget(refresh);
  run->addWidget(generate_);
  layout->addLayout(run);
  setCentralWidget(central);

  // Each call places its second widget after its first, so the chain is built from front to back.
  // A new widget needs its two neighbours' calls changed, or the Tab key will reach it out of
  // turn.
  setTabOrder(bank_, from_);
  setTabOrder(from_, until_);
  setTabOrder(until_, text_);
  setTabOrder(text_, table_);
  setTabOrder(table_, all);
  setTabOrder(all, none);
  setTabOrder(none, register_button);
  setTabOrder(register_button, posting_);
  setTabOrder(posting_, printing_);
  setTabOrder(printing_, calibrate);
  setTabOrder(calibrate, refresh);
  setTabOrder(refresh, generate_);

  connect(bank_, &QComboBox::currentIndexChanged, this, &SelectionWindow::apply_filter);
  connect(from_, &QDateEdit::dateChanged, this, &SelectionWindow::apply_filter);
  connect(until_, &QDateEdit::dateChanged, this, &SelectionWindow::apply_filter);
  connect(text_, &QLineEdit::textChanged, this, &SelectionWindow::apply_filter);
  // A changed check mark refreshes the totals through this signal, whether it came from the table,
  // the Space key or the two selection buttons.
  connect(&model_, &PendingModel::checks_changed, this, &SelectionWindow::show_totals);
  connect(all, &QPushButton::clicked, this, [this] { check_all(true); });
  connect(none, &QPushButton::clicked, this, [this] { check_all(false); });
  connect(refresh, &QPushButton::clicked, this, &SelectionWindow::reload);
  connect(generate_, &QPushButton::clicked, this, &SelectionWindow::generate);
  connect(calibrate, &QPushButton::clicked, this, &SelectionWindow::open_calibration);
  connect(register_button, &QPushButton::clicked, this, &SelectionWindow::open_register);
  // The shortcut goes through the button's click() and not straight to generate(), so it does
  // nothing while the button is disabled during a run.
  connect(new QShortcut(QKeySequence("Ctrl+Return"), this), &QShortcut::activated, generate_, &QPushButton::click);
  build_menus();

  QSettings settings;
  // The orders are loaded before the column widths are settled, since resizeColumnsToContents()
  // below measures the rows present. With no saved state, as on a first start, both restore calls
  // return false and the defaults apply: 1000 by 600 and columns fitted to their contents.
  reload();
  if (!restoreGeometry(settings.value("seleccion/ventana").toByteArray())) resize(1000, 600);
  if (!table_->horizontalHeader()->restoreState(settings.value("seleccion/columnas").toByteArray()))
    table_->resizeColumnsToContents();
  table_->setFocus();
}

SelectionWindow::~SelectionWindow() = default;

// Stores the geometry and column layout under the same two keys the constructor reads. Both menu
// entries that leave the window call close(), so they pass through here too.
void SelectionWindow::closeEvent(QCloseEvent* event) {
  QSettings settings;
  settings.setValue("seleccion/ventana", saveGeometry());
  settings.setValue("seleccion/columnas", table_->horizontalHeader()->saveState());
  QMainWindow::closeEvent(event);
}

// Replaces the orders in the model and everything derived from them. It also writes the order
// count to the status bar, so a caller that wants its own message there must set it after this
// returns.
void SelectionWindow::reload() {
  std::vector<PendingOrder> orders;
  std::string error;
  if (!session_.pending(orders, error)) {
    QMessageBox::critical(this, qtr("Órdenes por pagar"),
                          qtr("No se pudieron leer las órdenes por pagar:\n") + from_utf8(error));
    // After a failed read the window goes on with an empty list, not with a partial one or the
    // orders of an earlier read, so nothing outdated can be selected for a run.
    orders.clear();
  }
  model_.set_orders(std::move(orders));
  fill_banks();
  // Space checks an order from the start: the first row is the current one.
  if (!table_->currentIndex().isValid() && filter_.rowCount() > 0)
    table_->setCurrentIndex(filter_.index(0, PendingModel::Supplier));
  statusBar()->showMessage(qtr("%1 órdenes por pagar").arg(model_.rowCount()));
}

// Rebuilds the bank list from the orders now in the model, keeping the clerk's choice where
// possible. The map leaves one entry per bank code, sorted by code; if two orders give different
// names for a code, the later row's name stays.
void SelectionWindow::fill_banks() {
  // Read before clear(), which would lose it.
  const QString former = bank_->currentData().toString();
  std::map<std::string, std::string> banks;
  for (int r = 0; r < model_.rowCount(); ++r) banks[model_.order(r).bank] = model_.order(r).bank_name;
  // Without the blocker, clear(), addItem() and setCurrentIndex() would emit currentIndexChanged
  // and filter by half-built lists. As the signal is held back, apply_filter() is called
  // explicitly at the end.
  const QSignalBlocker quiet(bank_);
  bank_->clear();
  bank_->addItem(qtr("Todos los bancos"), QString());
  for (const auto& [code, name] : banks)
    if (!code.empty()) bank_->addItem(from_utf8(code + " " + name), from_utf8(code));
  // findData() gives -1 when the former bank has no pending orders left; max() turns that into 0,
  // the entry for all banks.
  bank_->setCurrentIndex(std::max(0, bank_->findData(former)));
  apply_filter();
}

// Passes the four filter widgets' values to filter_. The bank's code is its item data, and the
// entry for all banks carries an empty string. The totals are refreshed here because a new filter
// changes how many checked orders are hidden without changing any check mark.
void SelectionWindow::apply_filter() {
  filter_.set_bank(bank_->currentData().toString());
  filter_.set_dates(limit(from_), limit(until_));
  filter_.set_text(text_->text());
  show_totals();
}

// Counts as hidden each checked order that has no index in the filter. With three orders checked
// and one of them at a bank filtered out, the text ends in "(1 fuera del filtro)", which warns the
// clerk that the selection holds more than the table shows.
void SelectionWindow::show_totals() {
  int hidden = 0;
  for (int r = 0; r < model_.rowCount(); ++r)
    if (model_.checked(r) && !filter_.mapFromSource(model_.index(r, 0)).isValid()) ++hidden;
  QString text = qtr("Seleccionadas: %1 · Total: %2").arg(model_.checked_count()).arg(money(model_.checked_amount()));
  if (hidden > 0) text += qtr(" (%1 fuera del filtro)").arg(hidden);
  totals_->setText(text);
}

// Touches only the rows the filter shows. An order checked earlier and now filtered out keeps its
// mark, whether on is true or false, and show_totals() reports it as hidden.
void SelectionWindow::check_all(bool on) {
  for (int r = 0; r < filter_.rowCount(); ++r) model_.set_checked(filter_.mapToSource(filter_.index(r, 0)).row(), on);
}

bool SelectionWindow::eventFilter(QObject* watched, QEvent* event) {
  // Space checks or unchecks the order of the current row, whatever its column.
  if (watched == table_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    const QModelIndex current = table_->currentIndex();
    if (current.isValid()) {
      const int row = filter_.mapToSource(current).row();
      model_.set_checked(row, !model_.checked(row));
    }
    // The key is consumed even when there is no current row, so the table's own handling of Space
    // never runs.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Runs the checked orders once. It returns without starting anything when no kind of run is chosen
// or a posting run is not confirmed; in both cases the check marks stay as they were.
void SelectionWindow::generate() {
  if (!mode_->checkedButton()) {
    QMessageBox box(QMessageBox::Information, qtr("Generar cheques"),
                    qtr("Elija el tipo de corrida: «Contabilizar e imprimir» o «Solo imprimir (sin contabilizar)»."),
                    QMessageBox::Ok, this);
    box.setObjectName("elegir_corrida");
    box.exec();
    posting_->setFocus();
    return;
  }
  // A copy taken from the model before the confirmation, so the orders counted and totalled in the
  // question are the very ones given to launch_run.
  const std::vector<PendingOrder> selection = model_.selection();
  const bool posting = posting_->isChecked();
  if (posting && !posting_confirmed(selection)) return;
  // Blocks a second start, by click or by Ctrl+Return, should events be handled while launch_run
  // is working.
  generate_->setEnabled(false);
  last_run_ = launch_run(session_, this, selection, posting);
  generate_->setEnabled(true);
  // The next run is chosen again.
  mode_->setExclusive(false);
  posting_->setChecked(false);
  printing_->setChecked(false);
  mode_->setExclusive(true);
  statusBar()->showMessage(tell_run(this, *last_run_));
  // reload() overwrites the status bar with the order count, so the run's message is saved and
  // shown again after it.
  const QString message = statusBar()->currentMessage();
  reload();
  statusBar()->showMessage(message);
}

// Returns true when the run may go on. The question gives the number of orders and the sum of
// their amounts: orders of 1,900,000 and 100,000 read as "2 órdenes" and "2,000,000.00".
bool SelectionWindow::posting_confirmed(const std::vector<PendingOrder>& selection) {
  if (selection.empty()) return true;  // the run itself says there is nothing to generate
  double total = 0;
  for (const PendingOrder& o : selection) total += o.amount;
  const QString orders = selection.size() == 1 ? qtr("1 orden") : qtr("%1 órdenes").arg(selection.size());
  QMessageBox box(QMessageBox::Question, qtr("Contabilizar e imprimir"),
                  qtr("Se contabilizan %1 por un total de %2 y se imprimen sus cheques.\n"
                      "Lo contabilizado queda en el libro aunque la impresión falle.\n\n¿Contabilizar ahora?")
                      .arg(orders, money(total)),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName("confirmar");
  box.button(QMessageBox::Yes)->setText(qtr("&Contabilizar"));
  box.button(QMessageBox::Yes)->setObjectName("si");
  box.button(QMessageBox::No)->setText(qtr("&Volver"));
  box.button(QMessageBox::No)->setObjectName("no");
  // Enter and Escape both mean No, so posting takes a deliberate choice of the other button.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void SelectionWindow::build_menus() {
  // Accepts a lambda or a member function as slot, and returns the action so that the caller can
  // add a shortcut.
  auto action = [this](QMenu* menu, const QString& text, const char* name, auto slot) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  QMenu* file = menuBar()->addMenu(qtr("&Archivo"));
  file->setObjectName("menu_archivo");
  action(file, qtr("Cerrar &sesión"), "cerrar_sesion", [this] {
    // run_sessions() reads this flag once the window has closed: true leads back to the login,
    // while a plain close leaves it false and ends the program.
    logged_out_ = true;
    close();
  });
  file->addSeparator();
  action(file, qtr("&Salir"), "salir", [this] { close(); })->setShortcut(QKeySequence("Ctrl+Q"));

  QMenu* register_menu = menuBar()->addMenu(qtr("Reg&istro"));
  register_menu->setObjectName("menu_registro");
  action(register_menu, qtr("Registro de &cheques…"), "abrir_registro", &SelectionWindow::open_register);
  action(register_menu, qtr("Ca&librar impresora…"), "abrir_calibracion", &SelectionWindow::open_calibration);
  register_menu->addSeparator();
  action(register_menu, qtr("&Actualizar órdenes"), "actualizar_ordenes", &SelectionWindow::reload);

  QMenu* help = menuBar()->addMenu(qtr("A&yuda"));
  help->setObjectName("menu_ayuda");
  action(help, qtr("&Manual"), "manual", &SelectionWindow::open_manual)->setShortcut(QKeySequence::HelpContents);
  action(help, qtr("&Acerca de pgw52-escritorio"), "acerca_de", &SelectionWindow::show_about);
}

void SelectionWindow::open_register() {
  RegisterWindow dialog(session_, this);
  dialog.exec();
  reload();  // a cancelled payment frees its order again
}

void SelectionWindow::open_calibration() {
  CalibrationDialog dialog(session_.settings(), this);
  dialog.exec();
}

// From a program in /usr/bin the first candidate is /usr/share/doc/pgw52/README.md;
// canonicalFilePath() removes the ".." and resolves symbolic links. The second comes from a
// directory fixed when the program was built.
QString SelectionWindow::manual_path() {
  const QString installed =
      QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../share/doc/pgw52/README.md");
  if (QFileInfo::exists(installed)) return QFileInfo(installed).canonicalFilePath();
  const QString source = QString(PGW52_SOURCE_DIR) + "/README.md";
  return QFileInfo::exists(source) ? source : QString();
}

// Either failure, no file found or open_url returning false, ends in one warning that points to
// the man page; on success nothing is shown.
void SelectionWindow::open_manual() {
  const QString path = manual_path();
  QString problem;
  if (path.isEmpty())
    problem = qtr("No se encontró el manual (README.md del paquete pgw52). En una terminal: man pgw52-escritorio");
  else if (!open_url(QUrl::fromLocalFile(path)))
    problem = qtr("Ningún programa abrió el manual %1. En una terminal: man pgw52-escritorio").arg(path);
  if (problem.isEmpty()) return;
  QMessageBox box(QMessageBox::Warning, qtr("Manual"), problem, QMessageBox::Ok, this);
  box.setObjectName("sin_manual");
  box.exec();
}

void SelectionWindow::show_about() {
  QMessageBox box(QMessageBox::NoIcon, qtr("Acerca de pgw52-escritorio"),
                  qtr("<b>pgw52-escritorio %1</b><br>Pago de órdenes con cheque: el escritorio de la corrida de "
                      "cheques de pgw52.<br><br>Licencia: %2 (GNU General Public License, versión 3 o "
                      "posterior). Se entrega sin garantía alguna.")
                      .arg(PGW52_VERSION, PGW52_LICENSE),
                  QMessageBox::Close, this);
  box.setObjectName("acerca");
  // The text contains markup, so the format is set outright and not left for Qt to detect.
  box.setTextFormat(Qt::RichText);
  box.button(QMessageBox::Close)->setText(qtr("&Cerrar"));
  box.button(QMessageBox::Close)->setObjectName("cerrar");
  box.exec();
}

}  // namespace pgw52::desktop
