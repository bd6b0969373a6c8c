#include "support/bulk_orders.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <variant>

namespace pgw52::test {
namespace {

using Value = std::variant<std::string, std::int64_t, double>;
using Row = std::vector<Value>;

// Rows of one table sent many at a time through one prepared multi-row INSERT.
class BatchInsert {
 public:
  static constexpr std::size_t kRowsPerStatement = 100;

  BatchInsert(Connection& c, std::string table, std::vector<std::string> columns)
      : c_(c), table_(std::move(table)), columns_(std::move(columns)) {}

  void add(Row row) {
    if (row.size() != columns_.size()) throw std::logic_error("bulk orders: wrong row for " + table_);
    pending_.push_back(std::move(row));
    if (pending_.size() == kRowsPerStatement) flush();
  }

  void flush() {
    if (pending_.empty()) return;
    Statement& st = statement_for(pending_.size());
    int index = 1;
    for (const Row& r : pending_)
      for (const Value& v : r) bind(st, index++, v);
    const Step s = st.step();
    st.reset();
    if (s == Step::Error) throw std::runtime_error("bulk orders: " + table_ + ": " + c_.last_error());
    pending_.clear();
  }

 private:
  static void bind(Statement& st, int index, const Value& v) {
    if (const auto* t = std::get_if<std::string>(&v))
      st.bind_text(index, *t);
    else if (const auto* i = std::get_if<std::int64_t>(&v))
      st.bind_int(index, *i);
    else
      st.bind_real(index, std::get<double>(v));
  }

  // One statement per row count: the full batch, and the shorter last one.
  Statement& statement_for(std::size_t rows) {
    std::unique_ptr<Statement>& slot = statements_[rows];
    if (!slot) {
      std::string sql = "INSERT INTO " + table_ + " (", one = "(";
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        sql += (i ? ", " : "") + columns_[i];
        one += i ? ", ?" : "?";
      }
      sql += ") VALUES ";
      one += ")";
      for (std::size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + one;
      slot = c_.prepare(sql);
      if (!slot) throw std::runtime_error("bulk orders: " + table_ + ": " + c_.last_error());
    }
    return *slot;
  }

  Connection& c_;
  std::string table_;
  std::vector<std::string> columns_;
  std::vector<Row> pending_;
  std::map<std::size_t, std::unique_ptr<Statement>> statements_;
};

std::string padded(long long n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, n);
  return buf;
}

struct BankAccount {
  std::string banco, sucursal, cta_bco, cuenta;
  std::int64_t last_cheque = 0;
};

BankAccount bank_account(int a) {
  return {"B" + std::to_string(a + 1), "CENTRO", "100-" + std::to_string(a + 1), "111005" + padded(a + 1, 2), 0};
}

std::string supplier_id(int s) { return "800" + padded(s + 1, 6); }
std::string supplier_name(int s) { return "Proveedor " + padded(s + 1, 3) + " S.A.S."; }
std::string payable_account(int line) { return "2335950" + std::to_string(line + 1); }

// The amount of line `line` (0..2) of order n: whole pesos and halves, exact in binary.
double line_value(int n, int line) { return 50000.0 + double((n * 37 + line * 101) % 900) * 1000.0 + 0.5 * line; }

void fill_reference_data(Connection& c, const BulkSpec& bulk, std::vector<BankAccount>& accounts) {
  BatchInsert prm(c, "PRM", {"USUARIO", "APLICACION", "PROCESO"});
  prm.add({bulk.user, bulk.application, std::string("PGW52")});
  prm.flush();
  BatchInsert fpf(c, "FPF", {"CODIGO", "DESCRIPCION", "TIPO"});
  fpf.add({std::string("CH"), std::string("Cheque"), std::string("C")});
  fpf.flush();
  BatchInsert bco(c, "BCO", {"BANCO", "DESCRIPCION"});
  BatchInsert bcu(c, "BCU", {"BANCO", "SUCURSAL", "DESCRIPCION"});
  BatchInsert cue(c, "CUE", {"COMPANIA", "CUENTA", "NOMCUENTA"});
  for (int a = 0; a < bulk.bank_accounts; ++a) {
    accounts.push_back(bank_account(a));
    const BankAccount& b = accounts.back();
    bco.add({b.banco, "Banco " + std::to_string(a + 1)});
    bcu.add({b.banco, b.sucursal, std::string("Oficina Centro")});
    cue.add({bulk.company, b.cuenta, "Banco " + std::to_string(a + 1) + " cuenta corriente"});
  }
  for (int line = 0; line < 3; ++line)
    cue.add({bulk.company, payable_account(line), "Cuentas por pagar " + std::to_string(line + 1)});
  bco.flush();
  bcu.flush();
  cue.flush();
  BatchInsert pro(c, "PRO", {"IDTERCERO", "RAZONSOCIAL", "NIT", "CUENTA", "EMAIL", "BANCO", "TIPO_CTA"});
  for (int s = 0; s < bulk.suppliers; ++s)
    pro.add({supplier_id(s), supplier_name(s), supplier_id(s) + "-" + std::to_string(s % 10), "300-" + padded(s + 1, 4),
             "pagos" + std::to_string(s + 1) + "@proveedor.example",
             accounts[std::size_t(s % bulk.bank_accounts)].banco, std::string(s % 2 ? "S" : "D")});
  pro.flush();
}

class OrderWriter {
 public:
  OrderWriter(Connection& c, const BulkSpec& bulk)
      : bulk_(bulk),
        cig_(c, "CIG",
             {"COMPANIA", "CNSCIG", "IDTERCERO", "FECHA", "USUARIO", "VALOR", "GRUPO", "N_CBTE", "CONTABILIZADO"}),
        fct_(c, "FCT", {"CNSFCT", "IDTERCERO", "N_FACTURA", "VR_TOTAL", "ACUM_PAG", "FECHA", "CUENTA"}),
        cigd_(c, "CIGD",
              {"CNSCIG", "CNSFCT", "COMPROMISO", "FORMAPAGO", "BANCO", "SUCURSAL", "CTA_BCO", "N_CHEQUE", "VALOR"}),
        mch_(c, "MCH",
             {"COMPANIA", "ANO",       "MES",      "DIA",   "MCPCNS",   "COMPROBANTE", "DOCUMENTO",  "FECHACTABLE",
              "CUENTA",   "IDTERCERO", "DETALLE",  "VALOR", "TIPO",     "BANCO_G",     "SUCURSAL_G", "CTA_BCO_G",
              "N_CHEQUE", "USUARIO",   "PROGRAMA", "TABLA", "CNSTABLA", "PORCENTAJE"}),
        chq_(c, "CHQ",
             {"BANCO", "SUCURSAL", "CTA_BCO", "N_CHEQUE", "N_CBTE", "TIPO", "CNS", "BENEFICIARIO", "VALOR", "FECHA",
              "CORRIDA", "USUARIO", "MOMENTO", "ESTADO", "SALIDA_CHEQUE"}) {}

  void order(int n, BankAccount& account) {
    const std::string cns = bulk_order_cns(n);
    const std::string supplier = supplier_id((n - 1) % bulk_.suppliers);
    const std::string voucher = bulk_.posted ? std::to_string(n) : std::string();
    const std::string cheque = bulk_.posted ? std::to_string(++account.last_cheque) : std::string();
    double total = 0;
    for (int line = 0; line < 3; ++line) {
      const double v = line_value(n, line);
      const std::string cnsfct = "F-" + padded(n, 6) + "-" + std::to_string(line + 1);
      const bool partly_paid = (n + line) % 3 == 0;
      fct_.add({cnsfct, supplier, "FE-" + padded(n, 6) + std::to_string(line + 1), partly_paid ? v * 2 : v, v,
                std::string(kBulkOrderDate), payable_account(line)});
      cigd_.add({cns, cnsfct, "C-" + padded(n, 6) + std::to_string(line + 1), std::string("CH"), account.banco,
                 account.sucursal, account.cta_bco, cheque, v});
      if (bulk_.posted)
        movement(cns, voucher, cheque, account, payable_account(line), supplier, "PAGO ORDEN " + cns, v, "DB");
      total += v;
    }
    if (bulk_.posted) {
      movement(cns, voucher, cheque, account, account.cuenta, supplier, "CHEQUE " + cheque, total, "CR");
      // The check carries the amount in whole units, an exact half away from zero.
      chq_.add({account.banco, account.sucursal, account.cta_bco, account.last_cheque, voucher, std::string("N"), cns,
                supplier_name((n - 1) % bulk_.suppliers), std::round(total), std::string(kBulkOrderDate),
                std::string("bulk"), bulk_.user, std::string(kBulkOrderDate) + "T00:00:00", std::string("emitido"),
                std::string("pendiente")});
    }
    cig_.add({bulk_.company, cns, supplier, std::string(kBulkOrderDate), bulk_.user, total, std::string("A"), voucher,
              std::int64_t(bulk_.posted ? 1 : 0)});
  }

  void flush() {
    cig_.flush();
    fct_.flush();
    cigd_.flush();
    mch_.flush();
    chq_.flush();
  }

 private:
  void movement(const std::string& cns, const std::string& voucher, const std::string& cheque, const BankAccount& b,
                const std::string& cuenta, const std::string& tercero, const std::string& detalle, double valor,
                const char* tipo) {
    mch_.add({bulk_.company,
              std::string("2026"),
              std::string("12"),
              std::string("15"),
              cns,
              voucher,
              cheque,
              std::string(kBulkOrderDate),
              cuenta,
              tercero,
              detalle,
              valor,
              std::string(tipo),
              b.banco,
              b.sucursal,
              b.cta_bco,
              cheque,
              bulk_.user,
              std::string("PGW52"),
              std::string("CIG"),
              cns,
              100.0});
  }

  const BulkSpec& bulk_;
  BatchInsert cig_, fct_, cigd_, mch_, chq_;
};

void fill_numbers(Connection& c, const BulkSpec& bulk, const std::vector<BankAccount>& accounts) {
  BatchInsert bct(c, "BCT", {"BANCO", "SUCURSAL", "CTA_BCO", "CUENTA", "CHEQUE"});
  for (const BankAccount& b : accounts) bct.add({b.banco, b.sucursal, b.cta_bco, b.cuenta, b.last_cheque});
  bct.flush();
  if (!bulk.posted) return;
  BatchInsert seq(c, "SECUENCIA", {"NOMBRE", "ULTIMO"});
  seq.add({std::string("EGRESO"), std::int64_t(bulk.orders)});
  seq.flush();
}

void fill(Connection& c, const BulkSpec& bulk) {
  std::vector<BankAccount> accounts;
  fill_reference_data(c, bulk, accounts);
  {
    OrderWriter w(c, bulk);
    for (int n = 1; n <= bulk.orders; ++n) w.order(n, accounts[std::size_t(bulk_bank_account(n, bulk))]);
    w.flush();
  }
  fill_numbers(c, bulk, accounts);
}

}  // namespace

std::string bulk_order_cns(int n) { return "OP-" + padded(n, 6); }

int bulk_bank_account(int n, const BulkSpec& bulk) { return (n - 1) % bulk.bank_accounts; }

void fill_bulk_orders(Connection& c, const BulkSpec& bulk) {
  if (bulk.orders < 0 || bulk.orders > 999999 || bulk.suppliers < 1 || bulk.bank_accounts < 1 ||
      bulk.bank_accounts > 99)
    throw std::invalid_argument("bulk orders: orders 0 to 999999, suppliers at least 1, bank accounts 1 to 99");
  if (!c.begin(30000)) throw std::runtime_error("bulk orders: " + c.last_error());
  try {
    fill(c, bulk);
  } catch (...) {
    c.rollback();
    throw;
  }
  if (!c.commit()) throw std::runtime_error("bulk orders: " + c.last_error());
}

std::vector<std::string> bulk_selection(int from, int to) {
  std::vector<std::string> s;
  for (int n = from; n <= to; ++n) s.push_back("N:" + bulk_order_cns(n));
  return s;
}

void write_selection_file(const std::string& path, const std::vector<std::string>& selection) {
  const std::string partial = path + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    for (const std::string& s : selection) out << s << '\n';
    out.flush();
    if (!out) {
      std::remove(partial.c_str());
      throw std::runtime_error("cannot write the selection file " + path);
    }
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    throw std::runtime_error("cannot write the selection file " + path);
  }
}

}  // namespace pgw52::test
