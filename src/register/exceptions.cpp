/*
 * Lists the rows of CHQEXC and moves one from open to resolved. read_exceptions builds the filter
 * and loads the rows by ID, and write_exceptions renders them as JSON, CSV or a table, with the
 * CSV built on the same JSON object as the JSON output. resolve_exception works apart from these,
 * in its own transaction, and relies on the state named in its UPDATE to settle each exception
 * once.
 */
#include "register/exceptions.hpp"

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "cheques/cheque_register.hpp"
#include "register/register_query.hpp"
#include "register/register_text.hpp"
#include "services/plain_rows.hpp"

namespace pgw52 {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kWaitMs = 10000;

// Header and column order of the CSV. A key added here must also be set on the object
// exception_json returns, since the lookup with at() throws on a missing key.
const std::vector<std::string> kExceptionKeys = {"id",        "bank",   "branch",        "account", "number", "kind",
                                                 "paid_date", "amount", "issued_amount", "state",   "note"};

// The row holds cents and the JSON shows units, so 12345 becomes 123.45.
Json exception_json(const CHQEXC_Row& r) {
  Json o;
  o["id"] = r.ID;
  put_cheque_key(o, r);
  o["kind"] = r.TIPO;
  o["paid_date"] = r.FECHA_COBRO;
  o["amount"] = double(r.VALOR_COBRO) / 100.0;
  o["issued_amount"] = double(r.VALOR_EMITIDO) / 100.0;
  o["state"] = r.ESTADO;
  o["note"] = r.NOTA;
  return o;
}

}  // namespace

bool read_exceptions(Connection& c, const ExceptionQuery& q, std::vector<CHQEXC_Row>& rows, std::string& error) {
  SqlFilter filter;
  filter.account(q.bank, q.branch, q.account);
  if (q.open_only) filter.require("ESTADO = ?", std::string(kExceptionOpen));
  return select_rows(c, filter.where + " ORDER BY ID", filter.values, rows, error);
}

void write_exceptions(const std::vector<CHQEXC_Row>& rows, ListingFormat format, std::ostream& out) {
  if (format == ListingFormat::Json) {
    Json all = Json::array();
    for (const CHQEXC_Row& r : rows) all.push_back(exception_json(r));
    out << all.dump(2) << "\n";
    return;
  }
  if (format == ListingFormat::Csv) {
    std::string line;
    for (const std::string& k : kExceptionKeys) line += (line.empty() ? "" : ",") + k;
    out << line << "\r\n";
    for (const CHQEXC_Row& r : rows) {
      const Json o = exception_json(r);
      line.clear();
      for (const std::string& k : kExceptionKeys) {
        // Amounts are formatted from the integer cents, not from the JSON doubles. Other texts go
        // through delimited_field, and what remains is numeric and is written as JSON writes it,
        // so cheque 1001 appears as 1001.
        const std::string text = k == "amount"          ? amount_text(r.VALOR_COBRO)
                                 : k == "issued_amount" ? amount_text(r.VALOR_EMITIDO)
                                 : o.at(k).is_string()  ? delimited_field(o.at(k).get<std::string>())
                                                        : o.at(k).dump();
        // The address test finds the first column. It works because `k` is a reference into
        // kExceptionKeys; with a copy, each line would start with a comma.
        line += (&k == &kExceptionKeys.front() ? "" : ",") + text;
      }
      out << line << "\r\n";
    }
    return;
  }
  const std::vector<TableColumn> columns = {{"Id", true},
                                            {"Cuenta"},
                                            {"Cheque", true},
                                            {"Excepción"},
                                            {"Pagado"},
                                            {"Valor pagado", true},
                                            {"Valor emitido", true},
                                            {"Archivo"},
                                            {"Estado"},
                                            {"Nota"}};
  std::vector<std::vector<std::string>> cells;
  std::size_t open = 0;
  for (const CHQEXC_Row& r : rows) {
    const std::string account = r.BANCO + "-" + r.SUCURSAL + "-" + r.CTA_BCO;
    // An issued amount of 0 is shown as a blank cell: the import stores 0 when the register has no
    // row for the cheque.
    cells.push_back({std::to_string(r.ID), account, std::to_string(r.N_CHEQUE), r.TIPO, r.FECHA_COBRO,
                     grouped_amount(r.VALOR_COBRO), r.VALOR_EMITIDO ? grouped_amount(r.VALOR_EMITIDO) : std::string(),
                     r.ARCHIVO + ":" + std::to_string(r.LINEA), r.ESTADO, r.NOTA});
    // Counts within the rows passed in, so after a filtered read the closing line describes the
    // listing and not the whole table.
    if (same_text(r.ESTADO, kExceptionOpen)) ++open;
  }
  write_aligned_table(columns, cells, out);
  out << (rows.size() == 1 ? tr("1 excepción") : trf("{} excepciones", rows.size())) << ", "
      << (open == 1 ? tr("1 abierta") : trf("{} abiertas", open)) << "\n";
}

ResolveStatus resolve_exception(Connection& c, Int64 id, const std::string& note, const std::string& user,
                                const std::string& identity, std::string& message) {
  // The database's error text is taken before the rollback, which could replace it. The
  // transaction test covers a failed begin, when there may be nothing to roll back.
  auto fault = [&](const std::string& what) {
    message = what + ": " + c.last_error();
    if (c.in_transaction()) c.rollback();
    return ResolveStatus::Fault;
  };
  if (!c.begin(kWaitMs)) return fault(tr("no se pudo abrir la transacción"));
  auto mark = c.prepare("UPDATE CHQEXC SET ESTADO = ?, NOTA = ?, RESUELTO_POR = ?, MOMENTO_RESUELTO = ?, "
                        "RESUELTO_IDENTIDAD = ? WHERE ID = ? "
                        "AND ESTADO = ?");
  if (!mark) return fault(tr("no se pudo resolver la excepción"));
  mark->bind_text(1, kExceptionResolved);
  mark->bind_text(2, note);
  mark->bind_text(3, user);
  mark->bind_text(4, register_moment());
  mark->bind_text(5, identity);
  mark->bind_int(6, id);
  mark->bind_text(7, kExceptionOpen);
  if (mark->step() != Step::Done) return fault(tr("no se pudo resolver la excepción"));
  // The count has to be read before the reset below, which destroys the statement. One changed row
  // means that the exception existed and was still open.
  const bool changed = mark->changes() == 1;
  mark.reset();
  // No row changed either because the id is unknown or because the exception is no longer open.
  // The query only chooses between the two messages; both end as Refused, with the transaction
  // rolled back.
  if (!changed) {
    auto known = c.prepare("SELECT ESTADO FROM CHQEXC WHERE ID = ?");
    if (!known) return fault(tr("no se pueden leer las excepciones"));
    known->bind_int(1, id);
    const Step r = known->step();
    if (r == Step::Error) return fault(tr("no se pueden leer las excepciones"));
    message = r == Step::Row ? trf("la excepción {} ya está resuelta", id) : trf("no hay excepción {}", id);
    known.reset();
    c.rollback();
    return ResolveStatus::Refused;
  }
  if (!c.commit()) return fault(tr("no se pudo confirmar la resolución"));
  return ResolveStatus::Done;
}

}  // namespace pgw52
