#include "services/cont_cig.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <string>

#include "data/cp1252.hpp"
#include "services/montoesc.hpp"

namespace pgw52 {
namespace {

struct PaidLine {
  std::string cnsfct;  // Windows-1252
  Real valor = 0;
  std::string cuenta;     // payable account of the invoice
  std::string idtercero;  // third party of the invoice
  std::string factura;
};

struct Order {
  bool individual;
  std::string table;  // CIG or CIGT
  std::string key;    // CNSCIG or CNSCIGT
  std::string cns;    // Windows-1252
  std::string idtercero;
  Long fecha;
  Real valor;
};

struct Failure {
  Byte code;
  std::string text;
};

Order current_order(DataModule& db) {
  if (db.GLO.individual())
    return {true, "CIG", "CNSCIG", db.CIG.CNSCIG.str(), db.CIG.IDTERCERO.str(), db.CIG.FECHA, db.CIG.VALOR};
  return {false, "CIGT", "CNSCIGT", db.CIGT.CNSCIGT.str(), db.CIGT.IDTERCERO.str(), db.CIGT.FECHA, db.CIGT.VALOR};
}

Statement& statement(DataModule& db, const std::string& sql) {
  Statement* st = db.cached(sql);
  if (!st) throw Failure{kPostingFault, "ERROR AL CONTABILIZAR: " + to_cp1252(db.connection().last_error())};
  return *st;
}

std::string fault_text(DataModule& db, const Order& o, const std::string& what) {
  return "ERROR AL CONTABILIZAR ORDEN " + o.cns + ": " + what + " " + to_cp1252(db.connection().last_error());
}

// The order's row, its voucher sequence and its bank account are the rows a
// posting locks, in that order in every run. When one of them stays held by
// another run beyond the transaction's wait (or the server breaks a deadlock),
// the order is left for a later run, as when the files are busy at the begin.
Failure busy(DataModule& db, const Order& o) {
  return Failure{kPostingFault, "ERROR ORDEN " + o.cns + " NO PROCESADA: ARCHIVOS OCUPADOS POR OTRO PROCESO (" +
                                    to_cp1252(db.connection().last_error()) + ")"};
}

// Claims the order for this posting in one statement: marks it posted and
// returns it as it is now. False when another posting got there first. An
// order read ahead of its transaction that has changed since is stale.
bool claim(DataModule& db, const Order& o) {
  const File f = o.individual ? File::CIG : File::CIGT;
  Statement& st = statement(db, "UPDATE " + o.table + " SET CONTABILIZADO = 1 WHERE " + o.key +
                                    " = ? AND CONTABILIZADO = 0 RETURNING " + db.record_columns(f));
  st.bind_text(1, to_utf8(o.cns));
  const Step r = st.step();
  const bool changed = r == Step::Row && db.answered_ahead(f) && !db.row_matches(f, st, db.buffer(f), "CONTABILIZADO");
  st.reset();
  if (r == Step::Error) throw busy(db, o);
  if (changed) throw Failure{kReadAheadStale, {}};
  return r == Step::Row;
}

// Marks the order posted; false when another posting got there first.
bool mark_posted(DataModule& db, const Order& o) {
  Statement& st =
      statement(db, "UPDATE " + o.table + " SET CONTABILIZADO = 1 WHERE " + o.key + " = ? AND CONTABILIZADO = 0");
  st.bind_text(1, to_utf8(o.cns));
  const Step r = st.step();
  const auto changed = st.changes();
  st.reset();
  if (r == Step::Error) throw busy(db, o);
  return changed > 0;
}

// The order's detail lines as they are now. Rows the order cycle had from
// the read-ahead must be these, one for one, or the order is stale.
std::vector<PaidLine> paid_lines(DataModule& db, const Order& o) {
  const std::string columns = db.record_columns(File::CIGD);
  Statement& st = statement(db, "SELECT " + columns + " FROM CIGD WHERE " + o.key + " = ? ORDER BY CNSCIG, CNSFCT");
  st.bind_text(1, to_utf8(o.cns));
  const auto* ahead = db.rows_answered_ahead(File::CIGD);
  std::vector<PaidLine> lines;
  bool stale = false;
  Step r;
  while ((r = st.step()) == Step::Row) {
    CIGD_Record row;
    db.read_row(File::CIGD, st, &row);
    if (ahead)
      stale = stale || lines.size() >= ahead->size() ||
              !db.same_fields(File::CIGD, &row, (*ahead)[lines.size()].bytes.data());
    lines.push_back({row.CNSFCT.str(), row.VALOR, {}, {}, {}});
  }
  st.reset();
  if (r == Step::Error) throw Failure{kPostingFault, fault_text(db, o, "DETALLE NO LEIDO")};
  if (ahead && (stale || lines.size() != ahead->size())) throw Failure{kReadAheadStale, {}};
  for (PaidLine& l : lines) {
    db.clear(File::FCT);
    db.FCT.CNSFCT = l.cnsfct;
    if (db.fetch(File::FCT) != kNoError || db.FCT.CUENTA.blank())
      throw Failure{kNoPayableAccount, "ERROR FACTURA " + l.cnsfct + " SIN CUENTA CONTABLE POR PAGAR"};
    l.cuenta = db.FCT.CUENTA.str();
    l.idtercero = db.FCT.IDTERCERO.blank() ? o.idtercero : db.FCT.IDTERCERO.str();
    l.factura = db.FCT.N_FACTURA.str();
  }
  return lines;
}

// Width of the fields where voucher and cheque numbers are printed and stored
// (CIG:N_CBTE, LOC:N_CHEQUE), a voucher number's year prefix included.
constexpr std::size_t kNumberWidth = decltype(CIG_Record::N_CBTE)::width - 1;
static_assert(kNumberWidth == decltype(LOC_Record::N_CHEQUE)::width);

// Largest number of at most `digits` digits.
constexpr Int64 largest_number(std::size_t digits) {
  Int64 n = 0;
  for (std::size_t i = 0; i < digits; ++i) n = n * 10 + 9;
  return n;
}
static_assert(largest_number(kNumberWidth) == kLargestChequeNumber);

// A counter that gave no next number, with the reason read from its stored
// value: Refused with the text, NoAccount when the counter is gone, Failed
// when it cannot be read.
ChequeNumbering numbering_refused(const StatementFor& statement, std::string_view cns, const std::string& counter,
                                  const std::string& sql, std::initializer_list<std::string> key) {
  Statement& st = statement(sql);
  int i = 0;
  for (const std::string& k : key) st.bind_text(++i, to_utf8(k));
  const Step r = st.step();
  bool whole = false;
  if (r == Step::Row && st.column_is_number(0)) {
    const double stored = st.column_real(0);
    whole = std::isfinite(stored) && stored >= 0 && stored == std::floor(stored);
  }
  st.reset();
  if (r == Step::Error) return {ChequeNumbering::Failed, 0, {}};
  if (r != Step::Row) return {ChequeNumbering::NoAccount, 0, {}};
  return {ChequeNumbering::Refused, 0,
          "ERROR NUMERACION ORDEN " + std::string(cns) + " " + counter + ": " +
              (whole ? "SIGUIENTE NUMERO NO CABE EN " + std::to_string(kNumberWidth) + " CARACTERES"
                     : std::string("ULTIMO NUMERO NO VALIDO"))};
}

// Why the paying bank account's counter gave no next cheque number.
ChequeNumbering cheque_number_refused(const StatementFor& statement, std::string_view cns, const std::string& bank,
                                      const std::string& branch, const std::string& account) {
  return numbering_refused(statement, cns, "CUENTA BANCARIA " + bank + " " + branch + " " + account,
                           "SELECT CHEQUE FROM BCT WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ?",
                           {bank, branch, account});
}

// The posting's failure for a counter that gave no number.
Failure refused_order(DataModule& db, const Order& o, const std::string& counter, const ChequeNumbering& n) {
  if (n.outcome == ChequeNumbering::Refused) return Failure{kNumberingRefused, n.refusal};
  if (n.outcome == ChequeNumbering::NoAccount) return Failure{kPostingFault, fault_text(db, o, counter)};
  return busy(db, o);
}

StatementFor cache_of(DataModule& db) {
  return [&db](const std::string& sql) -> Statement& { return statement(db, sql); };
}

constexpr const char* kTakeVoucher =
    "INSERT INTO SECUENCIA (NOMBRE, ULTIMO) VALUES (?, 1) ON CONFLICT (NOMBRE) DO UPDATE SET ULTIMO = SECUENCIA.ULTIMO "
    "+ 1 WHERE SECUENCIA.ULTIMO >= 0 AND SECUENCIA.ULTIMO < ? AND SECUENCIA.ULTIMO = CAST(SECUENCIA.ULTIMO AS BIGINT) "
    "RETURNING ULTIMO";
constexpr const char* kTakeCheque = "UPDATE BCT SET CHEQUE = CHEQUE + 1 WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = "
                                    "? AND CHEQUE >= 0 AND CHEQUE < ? "
                                    "AND CHEQUE = CAST(CHEQUE AS BIGINT) RETURNING CHEQUE";

// The refusal of a sequence that gave no next number.
Failure voucher_refused(DataModule& db, const Order& o, const std::string& name) {
  const std::string counter = "SECUENCIA " + name;
  return refused_order(
      db, o, counter,
      numbering_refused(cache_of(db), o.cns, counter, "SELECT ULTIMO FROM SECUENCIA WHERE NOMBRE = ?", {name}));
}

// The refusal of a paying bank account's counter that gave no next cheque number.
Failure cheque_counter_refused(DataModule& db, const Order& o, const DTO_Record& DTO, const ChequeNumbering& n) {
  const std::string account = DTO.BANCO.str() + " " + DTO.SUCURSAL.str() + " " + DTO.CTA_BCO.str();
  return refused_order(db, o, "CUENTA BANCARIA " + account, n);
}

struct Numbers {
  Int64 voucher = 0;
  Int64 cheque = 0;
};

// The next number of the voucher sequence `name` (of at most `digits`
// digits; a sequence that does not exist yet starts at 1) and the next
// cheque number of the paying bank account (found before numbering began),
// the sequence first, as every run takes them. A last number that is no whole
// number of at least 0, or whose next does not fit, refuses the order and
// stays as stored. On a server both are taken by one statement, one round
// trip, so that the two counters, which every posting of every run takes, are
// held from their taking only until the commit that follows with the
// order's writes.
Numbers take_numbers(DataModule& db, const Order& o, const std::string& name, std::size_t digits,
                     const DTO_Record& DTO) {
  const std::string bank = DTO.BANCO.str(), branch = DTO.SUCURSAL.str(), account = DTO.CTA_BCO.str();
  if (db.connection().backend() == Backend::PostgreSQL) {
    Statement& st = statement(db, std::string("WITH voucher AS (") + kTakeVoucher + "), cheque AS (" + kTakeCheque +
                                      ") SELECT (SELECT ULTIMO FROM voucher), (SELECT CHEQUE FROM cheque)");
    st.bind_text(1, to_utf8(name));
    st.bind_int(2, largest_number(digits));
    st.bind_text(3, to_utf8(bank));
    st.bind_text(4, to_utf8(branch));
    st.bind_text(5, to_utf8(account));
    st.bind_int(6, kLargestChequeNumber);
    const Step r = st.step();
    const bool voucher = r == Step::Row && !st.column_null(0), cheque = r == Step::Row && !st.column_null(1);
    const Numbers n{voucher ? st.column_int(0) : 0, cheque ? st.column_int(1) : 0};
    st.reset();
    if (r != Step::Row) throw busy(db, o);
    if (!voucher) throw voucher_refused(db, o, name);
    if (!cheque)
      throw cheque_counter_refused(db, o, DTO, cheque_number_refused(cache_of(db), o.cns, bank, branch, account));
    return n;
  }
  Statement& st = statement(db, kTakeVoucher);
  st.bind_text(1, to_utf8(name));
  st.bind_int(2, largest_number(digits));
  const Step r = st.step();
  const Int64 voucher = r == Step::Row ? st.column_int(0) : 0;
  st.reset();
  if (r == Step::Error) throw busy(db, o);
  if (r != Step::Row) throw voucher_refused(db, o, name);
  const ChequeNumbering n = take_cheque_number(cache_of(db), o.cns, bank, branch, account);
  if (n.outcome != ChequeNumbering::Taken) throw cheque_counter_refused(db, o, DTO, n);
  return {voucher, n.number};
}

// Queued with the posting's other writes.
void update_numbers(DataModule& db, const Order& o, const std::string& voucher, const std::string& cheque) {
  Statement& a = statement(db, "UPDATE " + o.table + " SET N_CBTE = ? WHERE " + o.key + " = ?");
  a.bind_text(1, to_utf8(voucher));
  a.bind_text(2, to_utf8(o.cns));
  db.queue(a);
  Statement& b = statement(db, "UPDATE CIGD SET N_CHEQUE = ? WHERE " + o.key + " = ?");
  b.bind_text(1, to_utf8(cheque));
  b.bind_text(2, to_utf8(o.cns));
  db.queue(b);
}

struct Voucher {
  std::string number;
  std::string cheque;
  std::string bank_account;  // ledger account credited
};

// The failure of a cheque's row that the register did not take: a number
// the register already holds is never given again.
Failure cheque_refused(DataModule& db, IssuedCheques& cheques, const Order& o, const ChequeKey& cheque) {
  if (cheques.registered(cheque)) return Failure{kNumberingRefused, cheque_registered_refusal(o.cns, cheque)};
  return Failure{kPostingFault, fault_text(db, o, "REGISTRO DE CHEQUES")};
}

// The cheque's row in the register, in the same transaction as its number,
// queued with the posting's other writes.
ChequeKey record_cheque(DataModule& db, IssuedCheques& cheques, const Order& o, const Voucher& v,
                        const DTO_Record& DTO) {
  const ChequeIssue issue{{DTO.BANCO.str(), DTO.SUCURSAL.str(), DTO.CTA_BCO.str(), std::stoll(v.cheque)},
                          v.number,
                          round_units(o.valor),
                          o.fecha};
  if (!cheques.issue(issue)) throw cheque_refused(db, cheques, o, issue.cheque);
  return issue.cheque;
}

// The failure of the posting's write at position `failed` of those sent
// together: the cheque's row first, then the movements, then the numbers.
Failure write_failure(DataModule& db, IssuedCheques& cheques, const Order& o, const ChequeKey& cheque, int movements,
                      int failed) {
  if (failed == 0) return cheque_refused(db, cheques, o, cheque);
  if (failed <= movements) return Failure{kPostingFault, fault_text(db, o, "MOVIMIENTO")};
  return Failure{kPostingFault, "ERROR AL CONTABILIZAR: " + to_cp1252(db.connection().last_error())};
}

MCH_Record movement(DataModule& db, const Order& o, const Voucher& v, const DTO_Record& DTO) {
  MCH_Record m;
  clear_record(MCH_Desc, &m);
  const Ymd d = calendar_date(o.fecha);
  m.COMPANIA = db.GLO.CIAUSR.clipped();
  m.ANO = std::to_string(d.year);
  m.MES = std::to_string(d.month);
  m.DIA = std::to_string(d.day);
  m.MCPCNS = o.cns;
  m.COMPROBANTE = v.number;
  m.DOCUMENTO = v.cheque;
  m.FECHACTABLE = o.fecha;
  m.BANCO_G = DTO.BANCO.clipped();
  m.SUCURSAL_G = DTO.SUCURSAL.clipped();
  m.CTA_BCO_G = DTO.CTA_BCO.clipped();
  m.N_CHEQUE = v.cheque;
  m.USUARIO = db.KVT.USUARIO.clipped();
  m.PROGRAMA = "PGW52";
  m.FECHA_MDF_DATE = today();
  m.FECHA_MDF_TIME = time_of_day();
  m.TABLA = o.table;
  m.CNSTABLA = o.cns;
  m.PORCENTAJE = 100.0;
  return m;
}

void write_movement(DataModule& db, const Order& o, const MCH_Record& m, std::vector<QMCH_Record>& QMCH) {
  db.MCH = m;
  db.append(File::MCH);
  if (db.error_code() != kNoError) throw Failure{kPostingFault, fault_text(db, o, "MOVIMIENTO")};
  QMCH.push_back(m);
}

void write_voucher(DataModule& db, const Order& o, const Voucher& v, const DTO_Record& DTO,
                   const std::vector<PaidLine>& lines, std::vector<QMCH_Record>& QMCH) {
  Real total = 0;
  auto debit = [&](const std::string& cuenta, const std::string& tercero, const std::string& detalle, Real valor) {
    MCH_Record m = movement(db, o, v, DTO);
    m.CUENTA = cuenta;
    m.IDTERCERO = tercero;
    m.DETALLE = detalle;
    m.VALOR = valor;
    m.TIPO = "DB";
    write_movement(db, o, m, QMCH);
  };
  if (DTO.DETALLE != 0) {
    for (const PaidLine& l : lines) {
      debit(l.cuenta, l.idtercero, "PAGO FACTURA " + l.factura, l.valor);
      total += l.valor;
    }
  } else {
    std::map<std::string, Real> by_account;
    std::vector<std::string> order;
    for (const PaidLine& l : lines) {
      if (!by_account.contains(l.cuenta)) order.push_back(l.cuenta);
      by_account[l.cuenta] += l.valor;
    }
    for (const std::string& c : order) {
      debit(c, o.idtercero, "PAGO ORDEN " + o.cns, by_account[c]);
      total += by_account[c];
    }
  }
  MCH_Record credit = movement(db, o, v, DTO);
  credit.CUENTA = v.bank_account;
  credit.IDTERCERO = o.idtercero;
  credit.DETALLE = "CHEQUE " + v.cheque;
  credit.VALOR = total;
  credit.TIPO = "CR";
  write_movement(db, o, credit, QMCH);
}

// A global order pays detail lines of individual orders: those orders count
// as posted with it, so that neither can pay the same invoices again.
void mark_settled_orders(DataModule& db, const Order& o, const std::vector<QCIG_Record>& QCIG) {
  for (const QCIG_Record& q : QCIG) {
    const Order settled{true, "CIG", "CNSCIG", q.CNSCIG.str(), o.idtercero, o.fecha, 0};
    if (!mark_posted(db, settled)) throw Failure{kAlreadyPosted, "ERROR ORDEN " + settled.cns + " YA CONTABILIZADA"};
  }
}

Byte post(DataModule& db, IssuedCheques& cheques, const std::vector<QCIG_Record>& QCIG, std::vector<QMCH_Record>& QMCH,
          DTO_Record& DTO) {
  const Order o = current_order(db);
  if (!claim(db, o)) throw Failure{kAlreadyPosted, "ERROR ORDEN " + o.cns + " YA CONTABILIZADA"};
  if (!o.individual) mark_settled_orders(db, o, QCIG);

  db.clear(File::BCT);
  db.BCT.BANCO = DTO.BANCO.clipped();
  db.BCT.SUCURSAL = DTO.SUCURSAL.clipped();
  db.BCT.CTA_BCO = DTO.CTA_BCO.clipped();
  if (DTO.BANCO.blank() || db.fetch(File::BCT) != kNoError)
    throw Failure{kNoBankAccount, "ERROR CUENTA BANCARIA " + DTO.BANCO.str() + " " + DTO.SUCURSAL.str() + " " +
                                      DTO.CTA_BCO.str() + " NO ENCONTRADA PARA ORDEN " + o.cns};
  Voucher v;
  v.bank_account = db.BCT.CUENTA.str();
  if (v.bank_account.empty())
    throw Failure{kNoBankAccount, "ERROR CUENTA BANCARIA " + DTO.BANCO.str() + " " + DTO.SUCURSAL.str() + " " +
                                      DTO.CTA_BCO.str() + " SIN CUENTA CONTABLE"};

  const std::vector<PaidLine> lines = paid_lines(db, o);
  Real sum = 0;
  for (const PaidLine& l : lines) sum += l.valor;
  if (lines.empty() || !(std::fabs(sum - o.valor) < 0.005))  // a NaN never matches
    throw Failure{kAmountMismatch, "ERROR VALOR DE LA ORDEN " + o.cns + " DIFIERE DE LA SUMA DE SU DETALLE"};

  const std::string sequence = DTO.EGRESO_BCO != 0
                                   ? "EGRESO:" + DTO.BANCO.str() + ":" + DTO.SUCURSAL.str() + ":" + DTO.CTA_BCO.str()
                                   : std::string("EGRESO");
  const std::string prefix = DTO.GEN_EGRESO == 2 ? std::to_string(calendar_date(o.fecha).year) + "-" : "";
  const Numbers numbers = take_numbers(db, o, sequence, kNumberWidth - std::min(prefix.size(), kNumberWidth), DTO);
  v.number = prefix + std::to_string(numbers.voucher);
  v.cheque = std::to_string(numbers.cheque);

  // The writes go out together: the cheque's row, the movements, the numbers.
  db.hold_writes();
  const ChequeKey cheque = record_cheque(db, cheques, o, v, DTO);
  write_voucher(db, o, v, DTO, lines, QMCH);
  const int movements = int(QMCH.size());
  update_numbers(db, o, v.number, v.cheque);
  if (db.commit_sends_writes) {
    // They go with the order's commit; a refused one still fails the posting with its own line.
    db.send_writes_with_commit([&db, &cheques, o, cheque, movements](int failed) -> int {
      const Failure f = write_failure(db, cheques, o, cheque, movements, failed);
      db.RRU.MENSAJE = f.text;
      db.append(File::RRU);
      return f.code;
    });
  } else if (const int failed = db.send_writes(); failed >= 0) {
    throw write_failure(db, cheques, o, cheque, movements, failed);
  }
  if (o.individual)
    db.CIG.N_CBTE = v.number;
  else
    db.CIGT.N_CBTE = v.number;
  DTO.N_CBTE = v.number;
  DTO.N_CHEQUE = v.cheque;
  return kPosted;
}

}  // namespace

ChequeNumbering take_cheque_number(const StatementFor& statement, std::string_view cns, const std::string& bank,
                                   const std::string& branch, const std::string& account) {
  Statement& st = statement(kTakeCheque);
  st.bind_text(1, to_utf8(clip(bank)));
  st.bind_text(2, to_utf8(clip(branch)));
  st.bind_text(3, to_utf8(clip(account)));
  st.bind_int(4, kLargestChequeNumber);
  const Step r = st.step();
  const Int64 n = r == Step::Row ? st.column_int(0) : 0;
  st.reset();
  if (r == Step::Error) return {ChequeNumbering::Failed, 0, {}};
  if (r == Step::Row) return {ChequeNumbering::Taken, n, {}};
  return cheque_number_refused(statement, cns, bank, branch, account);
}

std::string cheque_registered_refusal(std::string_view cns, const ChequeKey& key) {
  return "ERROR NUMERACION ORDEN " + std::string(cns) + " CUENTA BANCARIA " + key.bank + " " + key.branch + " " +
         key.account + ": CHEQUE " + std::to_string(key.number) + " YA REGISTRADO";
}

Byte CONT_CIG(DataModule& db, IssuedCheques& cheques, std::vector<QCIG_Record>& QCIG, std::vector<QMCH_Record>& QMCH,
              DTO_Record& DTO) {
  try {
    return post(db, cheques, QCIG, QMCH, DTO);
  } catch (const Failure& f) {
    QMCH.clear();
    if (db.holding_writes()) db.send_writes();  // the order is rolled back: what they write does not stay
    if (f.code == kReadAheadStale) return f.code;
    db.RRU.MENSAJE = f.text;
    db.append(File::RRU);
    return f.code;
  }
}

}  // namespace pgw52
