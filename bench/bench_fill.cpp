// pgw52_bench_fill: fills a database made by `pgw52 init` with N bulk payment
// orders and writes the selection file that names them all.
//   pgw52_bench_fill --db FILE --orders N --selection FILE [--posted]
// --posted leaves every order as a posting run would have (for print-only runs).
// The sender of the payment notices is set too, so that an "Email" run stores
// one notice per order in its outbox.
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "services/connection.hpp"
#include "support/bulk_orders.hpp"

namespace {

struct FillArgs {
  std::string db, selection;
  int orders = -1;
  bool posted = false;
};

FillArgs parse(int argc, char** argv) {
  FillArgs a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--db")
      a.db = value();
    else if (arg == "--orders")
      a.orders = std::atoi(value().c_str());
    else if (arg == "--selection")
      a.selection = value();
    else if (arg == "--posted")
      a.posted = true;
    else
      throw std::invalid_argument("unknown argument " + arg);
  }
  if (a.db.empty() || a.selection.empty() || a.orders < 1)
    throw std::invalid_argument("usage: pgw52_bench_fill --db FILE --orders N --selection FILE [--posted]");
  return a;
}

void set_notice_sender(pgw52::Connection& c) {
  auto st = c.prepare("INSERT INTO VSV (NOMBRE, VALOR, TIPO, DESCRIPCION) VALUES ('RPT:DirEnviaPago', "
                      "'tesoreria@empresa.example', 'Alfanumerica', 'Direccion que Remite Email de Pagos')");
  if (!st || st->step() == pgw52::Step::Error) throw std::runtime_error("notice sender: " + c.last_error());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const FillArgs a = parse(argc, argv);
    std::string error;
    auto c = pgw52::open_connection(a.db, false, error);
    if (!c) throw std::runtime_error(error);
    pgw52::test::BulkSpec bulk;
    bulk.orders = a.orders;
    bulk.posted = a.posted;
    pgw52::test::fill_bulk_orders(*c, bulk);
    set_notice_sender(*c);
    pgw52::test::write_selection_file(a.selection, pgw52::test::bulk_selection(1, a.orders));
  } catch (const std::exception& e) {
    std::cerr << "pgw52_bench_fill: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
