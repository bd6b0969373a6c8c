/*
 * Reads the orders waiting for payment from the database with one query. pending_sql puts the
 * query together from the orders not yet posted and, when the filter asks, the posted ones with an
 * unsettled void cheque; pending_orders binds the parameters, steps through the rows and fills the
 * list. The two parts cannot give the same order twice, since one takes CONTABILIZADO = 0 and the
 * other 1. The SQL and the binding must change together, as the parameters go by position.
 */
#include "register/pending_orders.hpp"

namespace pgw52 {
namespace {

// The paying bank is the bank of the detail line that the run reads last
// (its detail query reads them by CNSCIG, CNSFCT).
constexpr const char* kNotPosted =
    " SELECT 'N' AS KIND, O.CNSCIG AS CNS, O.IDTERCERO AS IDTERCERO, O.FECHA AS FECHA, O.VALOR AS VALOR,"
    "  (SELECT D.BANCO FROM CIGD D WHERE D.CNSCIG = O.CNSCIG ORDER BY D.CNSCIG DESC, D.CNSFCT DESC LIMIT 1) AS BANCO,"
    "  0 AS VOID"
    "  FROM CIG O WHERE (? = '' OR O.COMPANIA = ?) AND O.CONTABILIZADO = 0"
    " UNION ALL"
    " SELECT 'G', O.CNSCIGT, O.IDTERCERO, O.FECHA, O.VALOR,"
    "  (SELECT D.BANCO FROM CIGD D WHERE D.CNSCIGT = O.CNSCIGT ORDER BY D.CNSCIG DESC, D.CNSFCT DESC LIMIT 1), 0"
    "  FROM CIGT O WHERE (? = '' OR O.COMPANIA = ?) AND O.CONTABILIZADO = 0";

// A posted order waits again when the cheque its detail lines name is void
// and nothing settled it (read only when asked: a database without the
// register has none).
constexpr const char* kUnsettledVoids =
    " UNION ALL"
    " SELECT 'N', O.CNSCIG, O.IDTERCERO, O.FECHA, O.VALOR, C.BANCO, C.N_CHEQUE"
    "  FROM CIG O JOIN CHQ C ON C.TIPO = 'N' AND C.CNS = O.CNSCIG"
    "  WHERE (? = '' OR O.COMPANIA = ?) AND O.CONTABILIZADO = 1 AND C.ESTADO = 'anulado'"
    "  AND C.CHEQUE_NUEVO = 0 AND C.CBTE_REVERSA = ''"
    "  AND EXISTS (SELECT 1 FROM CIGD D WHERE D.CNSCIG = O.CNSCIG AND D.N_CHEQUE = CAST(C.N_CHEQUE AS TEXT))"
    " UNION ALL"
    " SELECT 'G', O.CNSCIGT, O.IDTERCERO, O.FECHA, O.VALOR, C.BANCO, C.N_CHEQUE"
    "  FROM CIGT O JOIN CHQ C ON C.TIPO <> 'N' AND C.CNS = O.CNSCIGT"
    "  WHERE (? = '' OR O.COMPANIA = ?) AND O.CONTABILIZADO = 1 AND C.ESTADO = 'anulado'"
    "  AND C.CHEQUE_NUEVO = 0 AND C.CBTE_REVERSA = ''"
    "  AND EXISTS (SELECT 1 FROM CIGD D WHERE D.CNSCIGT = O.CNSCIGT AND D.N_CHEQUE = CAST(C.N_CHEQUE AS TEXT))";

// The left joins keep an order whose supplier or bank record is missing. An order without detail
// lines has a null bank: it is listed when no bank is asked for and drops out when one is. Dates
// are compared as text, which works because YYYY-MM-DD sorts in calendar order. KIND DESC puts N
// before G within a day.
std::string pending_sql(bool unsettled_voids) {
  return std::string("SELECT P.KIND, P.CNS, P.IDTERCERO, PRO.RAZONSOCIAL, P.FECHA, P.VALOR, P.BANCO, BCO.DESCRIPCION,"
                     " P.VOID FROM (") +
         kNotPosted + (unsettled_voids ? kUnsettledVoids : "") +
         ") P LEFT JOIN PRO ON PRO.IDTERCERO = P.IDTERCERO LEFT JOIN BCO ON BCO.BANCO = P.BANCO"
         " WHERE (? = '' OR P.BANCO = ?) AND (? = '' OR P.FECHA <= ?)"
         " ORDER BY P.FECHA, P.KIND DESC, P.CNS";
}

// Needed for the supplier's name, the bank and the bank's name, which the joins and the bank
// subquery can leave null.
std::string text_or_empty(const Statement& st, int column) {
  return st.column_null(column) ? std::string() : st.column_text(column);
}

}  // namespace

bool pending_orders(Connection& c, const std::string& company, const PendingFilter& filter,
                    std::vector<PendingOrder>& orders, std::string& error) {
  orders.clear();
  auto st = c.prepare(pending_sql(filter.unsettled_voids));
  if (!st) {
    error = c.last_error();
    return false;
  }
  int i = 0;
  // Binds in the order of the question marks, with `i` running on from call to call. Each test has
  // two marks, one for "is it blank" and one for the comparison, so a value is passed twice: 8
  // parameters in all, or 12 with the unsettled voids.
  auto texts = [&](std::initializer_list<const std::string*> all) {
    for (const std::string* text : all) st->bind_text(++i, *text);
  };
  texts({&company, &company, &company, &company});
  if (filter.unsettled_voids) texts({&company, &company, &company, &company});
  texts({&filter.bank, &filter.bank, &filter.until, &filter.until});
  Step r;
  while ((r = st->step()) == Step::Row) {
    PendingOrder o;
    o.kind = st->column_text(0);
    o.cns = st->column_text(1);
    o.supplier_id = st->column_text(2);
    o.supplier = text_or_empty(*st, 3);
    o.date = st->column_text(4);
    o.amount = st->column_real(5);
    o.bank = text_or_empty(*st, 6);
    o.bank_name = text_or_empty(*st, 7);
    o.void_cheque = st->column_int(8);
    orders.push_back(std::move(o));
  }
  // The loop also ends on a failed step, so the rows read until then are dropped and a partial
  // list is not taken for the whole one.
  if (r == Step::Error) {
    error = c.last_error();
    orders.clear();
    return false;
  }
  return true;
}

}  // namespace pgw52
