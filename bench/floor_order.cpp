/*
 * An order runs inside one transaction: its record and supplier are fetched, its detail lines are
 * collected and checked, a posting writes its rows, and the movements are read back before the
 * commit. All statements are prepared once in Statements and shared by the orders, so a method
 * that steps one must copy the columns it needs and reset it before the next use. An order that is
 * missing or not sound is rolled back and gives false. A posting that cannot get its mark or its
 * numbers throws instead, and the commit is not reached.
 */
#include "floor_order.hpp"

#include <set>
#include <stdexcept>

namespace pgw52::bench {
namespace {

// Columns A, B and C give "(A, B, C) VALUES (?, ?, ?)", so a column's place in the table is also
// its bind index.
std::string insert_all_columns(const std::vector<TableColumn>& columns, const std::string& table) {
  std::string names, marks;
  for (const TableColumn& c : columns) {
    names += (names.empty() ? "" : ", ") + c.name;
    marks += marks.empty() ? "?" : ", ?";
  }
  return "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
}

// The texts of a movement, in the order FloorOrder::movement gives them.
struct MchText {
  const char* column;
  bool fixed;  // the same on every movement of the benchmark
};
// The entries marked false and those marked true are filled from two separate lists in movement,
// each taken in this order. Moving, adding or re-marking an entry here means changing the matching
// list there.
constexpr MchText kMchTexts[] = {{"COMPANIA", false},
                                 {"ANO", true},
                                 {"MES", true},
                                 {"DIA", true},
                                 {"MCPCNS", false},
                                 {"COMPROBANTE", false},
                                 {"DOCUMENTO", false},
                                 {"FECHACTABLE", true},
                                 {"CUENTA", false},
                                 {"IDTERCERO", false},
                                 {"DETALLE", false},
                                 {"TIPO", false},
                                 {"BANCO_G", false},
                                 {"SUCURSAL_G", false},
                                 {"CTA_BCO_G", false},
                                 {"N_CHEQUE", false},
                                 {"USUARIO", true},
                                 {"PROGRAMA", true},
                                 {"FECHA_MDF_DATE", true},
                                 {"TABLA", true},
                                 {"CNSTABLA", false}};

// Bind indexes start at 1 in SQLite, so the first column of the table gives 1 and not 0.
int column_index(const std::vector<TableColumn>& columns, const std::string& name) {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return int(i) + 1;
  throw std::runtime_error("MCH has no column " + name);
}

}  // namespace

// Members are built in the order they are declared, not the order of the initializer list. The
// statements must therefore stay ahead of the indexes looked up in them, and mch_columns ahead of
// insert_mch, whose SQL is made from it.
struct FloorOrder::Statements {
  explicit Statements(FloorDatabase& db)
      : begin(db, "BEGIN IMMEDIATE"),
        commit(db, "COMMIT"),
        rollback(db, "ROLLBACK"),
        cig(db, "SELECT * FROM CIG WHERE CNSCIG = ?"),
        pro(db, "SELECT * FROM PRO WHERE IDTERCERO = ?"),
        bco(db, "SELECT * FROM BCO WHERE BANCO = ?"),
        fpf(db, "SELECT * FROM FPF WHERE CODIGO = ?"),
        bcu(db, "SELECT * FROM BCU WHERE BANCO = ? AND SUCURSAL = ?"),
        fct(db, "SELECT * FROM FCT WHERE CNSFCT = ?"),
        cue(db, "SELECT * FROM CUE WHERE COMPANIA = ? AND CUENTA = ?"),
        detail(db, "SELECT * FROM CIGD WHERE CIGD.CNSCIG = ? ORDER BY CIGD.CNSCIG,CIGD.CNSFCT"),
        mch(db, "SELECT * FROM MCH WHERE MCH.MCPCNS = ?"),
        mark(db, "UPDATE CIG SET CONTABILIZADO = 1 WHERE CNSCIG = ? AND CONTABILIZADO = 0"),
        voucher(db, "INSERT INTO SECUENCIA (NOMBRE, ULTIMO) VALUES ('EGRESO', 1) "
                    "ON CONFLICT (NOMBRE) DO UPDATE SET ULTIMO = ULTIMO + 1 RETURNING ULTIMO"),
        cheque(db, "UPDATE BCT SET CHEQUE = CHEQUE + 1 WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ? "
                   "RETURNING CHEQUE, CUENTA"),
        mch_columns(table_columns(db, "MCH")),
        insert_mch(db, insert_all_columns(mch_columns, "MCH")),
        order_number(db, "UPDATE CIG SET N_CBTE = ? WHERE CNSCIG = ?"),
        line_cheque(db, "UPDATE CIGD SET N_CHEQUE = ? WHERE CNSCIG = ?"),
        register_cheque(db, "INSERT INTO CHQ (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, N_CBTE, TIPO, CNS, BENEFICIARIO, "
                            "VALOR, FECHA, CORRIDA, USUARIO, MOMENTO, ESTADO, SALIDA_CHEQUE) "
                            "VALUES (?, ?, ?, ?, ?, 'N', ?, ?, ?, '2026-12-22', 'floor', 'tesorero', "
                            "'2026-12-22T10:00:00', 'emitido', 'pendiente')"),
        cig_company(cig.index_of("COMPANIA")),
        cig_tercero(cig.index_of("IDTERCERO")),
        pro_banco(pro.index_of("BANCO")),
        pro_nombre(pro.index_of("RAZONSOCIAL")),
        fct_cuenta(fct.index_of("CUENTA")),
        mch_cuenta(mch.index_of("CUENTA")),
        cigd_cnsfct(detail.index_of("CNSFCT")),
        cigd_forma(detail.index_of("FORMAPAGO")),
        cigd_banco(detail.index_of("BANCO")),
        cigd_sucursal(detail.index_of("SUCURSAL")),
        cigd_cta_bco(detail.index_of("CTA_BCO")),
        cigd_valor(detail.index_of("VALOR")),
        mch_valor(column_index(mch_columns, "VALOR")),
        mch_porcentaje(column_index(mch_columns, "PORCENTAJE")) {
    for (const MchText& m : kMchTexts) mch_index.push_back(column_index(mch_columns, m.column));
  }

  FloorStatement begin, commit, rollback, cig, pro, bco, fpf, bcu, fct, cue, detail, mch, mark, voucher, cheque;
  std::vector<TableColumn> mch_columns;
  FloorStatement insert_mch, order_number, line_cheque, register_cheque;
  // Result columns the work itself needs, found once by name.
  int cig_company, cig_tercero, pro_banco, pro_nombre, fct_cuenta, mch_cuenta;
  int cigd_cnsfct, cigd_forma, cigd_banco, cigd_sucursal, cigd_cta_bco, cigd_valor;
  int mch_valor, mch_porcentaje;
  std::vector<int> mch_index;  // bind index of each of kMchTexts
};

// Preparing everything here means that a missing table or column throws before the first order is
// run.
FloorOrder::FloorOrder(FloorDatabase& db, bool posting)
    : db_(db), posting_(posting), st_(std::make_unique<Statements>(db)) {}

// Defined here because the unique_ptr needs the complete Statements type to delete it.
FloorOrder::~FloorOrder() = default;

// A key fetch: the whole record of the row found, if any.
bool FloorOrder::fetch(FloorStatement& st) {
  // The statement stays on its row, so the caller can still take columns from it and must reset it
  // afterwards.
  const bool found = st.row();
  if (found) bytes_ += st.read_row();
  return found;
}

bool FloorOrder::detail_lines(const std::string& cns, std::vector<Line>& lines) {
  Statements& s = *st_;
  s.detail.text(1, cns);
  bool sound = true;
  // The detail statement stays open on its row while the other statements are stepped inside the
  // loop, which SQLite allows on one connection.
  while (s.detail.row()) {
    bytes_ += s.detail.read_row();
    Line l;
    l.cnsfct = s.detail.column(s.cigd_cnsfct);
    l.banco = s.detail.column(s.cigd_banco);
    l.sucursal = s.detail.column(s.cigd_sucursal);
    l.cta_bco = s.detail.column(s.cigd_cta_bco);
    l.valor = s.detail.number(s.cigd_valor);
    const std::string forma = s.detail.column(s.cigd_forma);
    // The fetch stands before "&& sound" so that it still runs after an earlier one failed. With
    // the operands swapped, an unsound line would skip its remaining fetches.
    sound = fetch(s.fpf.text(1, forma)) && sound;
    s.fpf.reset();
    sound = fetch(s.bco.text(1, l.banco)) && sound;
    s.bco.reset();
    sound = fetch(s.bcu.text(1, l.banco).text(2, l.sucursal)) && sound;
    s.bcu.reset();
    const bool invoice = fetch(s.fct.text(1, l.cnsfct));
    // The account must be copied before the reset, which ends access to the invoice's row. It
    // becomes the debit account of this line in a posting.
    if (invoice) l.cuenta = s.fct.column(s.fct_cuenta);
    s.fct.reset();
    sound = invoice && sound;
    lines.push_back(std::move(l));
  }
  s.detail.reset();
  // An order without lines is refused, which is what lets run and post call lines.front() without
  // a check.
  return sound && !lines.empty();
}

bool FloorOrder::run(const std::string& cns) {
  Statements& s = *st_;
  // IMMEDIATE takes the write lock at the start, in print mode too. Any wait for another writer
  // happens here and not halfway through the order.
  s.begin.done();
  if (!fetch(s.cig.text(1, cns))) {
    s.cig.reset();
    s.rollback.done();
    return false;
  }
  const std::string company = s.cig.column(s.cig_company), tercero = s.cig.column(s.cig_tercero);
  s.cig.reset();
  const bool supplier = fetch(s.pro.text(1, tercero));
  const std::string banco = supplier ? s.pro.column(s.pro_banco) : std::string();
  payee_ = supplier ? s.pro.column(s.pro_nombre) : std::string();
  s.pro.reset();
  // The result is ignored: a supplier's bank that is not found does not make the order unsound,
  // unlike the bank of a detail line. Without a supplier the key is empty and the order is refused
  // below.
  fetch(s.bco.text(1, banco));
  s.bco.reset();
  std::vector<Line> lines;
  if (!supplier || !detail_lines(cns, lines)) {
    s.rollback.done();
    return false;
  }
  // Posting comes before movements, so the rows it inserts are among those read back.
  if (posting_) post(cns, company, tercero, lines);
  fetch(s.bco.text(1, lines.front().banco));  // the paying bank
  s.bco.reset();
  movements(cns, company);
  s.commit.done();
  return true;
}

void FloorOrder::post(const std::string& cns, const std::string& company, const std::string& tercero,
                      const std::vector<Line>& lines) {
  Statements& s = *st_;
  s.mark.text(1, cns).done();
  // The update matches only while CONTABILIZADO is 0, so a second posting of the same order
  // changes no row and stops here. The count must be read before another statement writes.
  if (s.mark.changes() != 1) throw std::runtime_error("order " + cns + " already posted");
  // The first voucher inserts the row and gives 1; later ones add 1 to the stored number, so 41
  // gives 42. SQLite makes the whole change in the first step of a RETURNING statement, so
  // resetting after one row loses nothing.
  if (!s.voucher.row()) throw std::runtime_error("no voucher number");
  const std::string voucher = s.voucher.column(0);
  s.voucher.reset();
  // The first line, the lowest CNSFCT, decides the bank account for the whole order. One cheque is
  // drawn on it, whatever banks the other lines name.
  const Line& bank = lines.front();
  if (!s.cheque.text(1, bank.banco).text(2, bank.sucursal).text(3, bank.cta_bco).row())
    throw std::runtime_error("no bank account for order " + cns);
  const std::string cheque = s.cheque.column(0), bank_account = s.cheque.column(1);
  s.cheque.reset();
  double total = 0;
  // One debit per line and one credit for their sum keep the voucher balanced: lines of 100 and
  // 250 give debits of 100 and 250 and a credit of 350.
  for (const Line& l : lines) {
    movement(cns, company, tercero, bank, l.cuenta, "DB", l.valor, voucher, cheque);
    total += l.valor;
  }
  movement(cns, company, tercero, bank, bank_account, "CR", total, voucher, cheque);
  s.order_number.text(1, voucher).text(2, cns).done();
  s.line_cheque.text(1, cheque).text(2, cns).done();
  // The bindings are spread over two statements but belong to one insert. TIPO is a literal in the
  // SQL and takes no index, so CNS is 6 and VALOR is 8.
  s.register_cheque.text(1, bank.banco).text(2, bank.sucursal).text(3, bank.cta_bco).integer(4, std::stoll(cheque));
  s.register_cheque.text(5, voucher).text(6, cns).text(7, payee_).real(8, total).done();
}

void FloorOrder::movement(const std::string& cns, const std::string& company, const std::string& tercero,
                          const Line& bank, const std::string& cuenta, const std::string& tipo, double valor,
                          const std::string& voucher, const std::string& cheque) {
  Statements& s = *st_;
  FloorStatement& st = s.insert_mch;
  const auto& cols = s.mch_columns;
  // Every column first gets a blank or a 0, so those not set below are stored as such and not as
  // NULL. The real values then replace some of these bindings.
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (cols[i].type == "TEXT")
      st.text(int(i) + 1, "");
    else
      st.integer(int(i) + 1, 0);
  }
  const std::string detalle = tipo == "CR" ? "CHEQUE " + cheque : "PAGO ORDEN " + cns;
  const std::string* texts[] = {&company, &cns,        &voucher,       &cheque,       &cuenta, &tercero, &detalle,
                                &tipo,    &bank.banco, &bank.sucursal, &bank.cta_bco, &cheque, &cns};
  static const std::string fixed[] = {"2026", "12", "15", "2026-12-15", "tesorero", "PGW52", "2026-12-22", "CIG"};
  std::size_t t = 0, f = 0;
  // The position of m in the table picks its bind index, while t and f move through the two lists
  // separately: COMPANIA takes texts[0], then ANO, MES and DIA take fixed[0] to fixed[2].
  for (const MchText& m : kMchTexts) st.text(s.mch_index[&m - kMchTexts], m.fixed ? fixed[f++] : *texts[t++]);
  st.real(s.mch_valor, valor);
  st.real(s.mch_porcentaje, 100.0);
  st.done();
}

// The order's movements with all their rows, and the ledger account of each voucher line.
void FloorOrder::movements(const std::string& cns, const std::string& company) {
  Statements& s = *st_;
  s.mch.text(1, cns);
  // The set fetches an account once however many movements use it: two debits to one account and a
  // credit to another make two fetches.
  std::set<std::string> accounts;
  while (s.mch.row()) {
    bytes_ += s.mch.read_row();
    accounts.insert(s.mch.column(s.mch_cuenta));
  }
  s.mch.reset();
  for (const std::string& a : accounts) {
    fetch(s.cue.text(1, company).text(2, a));
    s.cue.reset();
  }
}

}  // namespace pgw52::bench
