/*
 * Builds one SELECT on CHQ from the conditions that are set and reads its rows. Condition text and
 * bound values grow side by side: each condition with placeholders must add its values in the
 * order the placeholders stand, since they are matched by position alone. The account parts come
 * first, then dates, state and the export test.
 */
#include "register/register_query.hpp"

#include "cheques/cheque_register.hpp"
#include "services/plain_rows.hpp"

namespace pgw52 {
namespace {

// Stand in for an open end. ISO dates compare as text in date order, so one condition serves
// closed and open ranges: with only `to` given, the lower bound is "0000-01-01".
constexpr const char* kEarliest = "0000-01-01";
constexpr const char* kLatest = "9999-12-31";

}  // namespace

void SqlFilter::require(const std::string& condition, SqlValue value) {
  where += (where.empty() ? "WHERE " : " AND ") + condition;
  values.push_back(std::move(value));
}

void SqlFilter::account(const std::optional<std::string>& bank, const std::optional<std::string>& branch,
                        const std::optional<std::string>& account) {
  if (bank) require("BANCO = ?", *bank);
  if (branch) require("SUCURSAL = ?", *branch);
  if (account) require("CTA_BCO = ?", *account);
}

bool read_register(Connection& c, const RegisterQuery& q, std::vector<CHQ_Row>& rows, std::string& error) {
  SqlFilter filter;
  filter.account(q.bank, q.branch, q.account);
  std::string& where = filter.where;
  std::vector<SqlValue>& values = filter.values;
  // Adds text only, unlike SqlFilter::require: these conditions take one to five values, which the
  // code beside each call appends itself.
  auto require = [&](const std::string& condition) { where += (where.empty() ? "WHERE " : " AND ") + condition; };
  if (q.from || q.to) {
    const std::string from = q.from ? iso_date(q.from) : kEarliest, to = q.to ? iso_date(q.to) : kLatest;
    std::string dates = "(FECHA >= ? AND FECHA <= ?)";
    values.insert(values.end(), {from, to});
    // A cheque dated in March and voided in May thus falls in a range of May as well. The values
    // then run from, to, void state, from, to.
    if (q.or_void_date) {
      // MOMENTO_ANULA starts with the date of the void.
      dates =
          "(" + dates + " OR (ESTADO = ? AND substr(MOMENTO_ANULA, 1, 10) >= ? AND substr(MOMENTO_ANULA, 1, 10) <= ?))";
      values.insert(values.end(), {std::string(kChequeVoid), from, to});
    }
    require(dates);
  }
  if (q.state) require("ESTADO = ?"), values.emplace_back(*q.state);
  if (q.not_exported) {
    // A paid cheque is exported as issued: being paid is no news for the bank.
    require("NOT EXISTS (SELECT 1 FROM CHQEXP e WHERE e.BANCO = CHQ.BANCO AND e.SUCURSAL = CHQ.SUCURSAL AND "
            "e.CTA_BCO = CHQ.CTA_BCO AND e.N_CHEQUE = CHQ.N_CHEQUE AND e.ESTADO = CASE WHEN CHQ.ESTADO = ? THEN ? "
            "ELSE CHQ.ESTADO END)");
    values.insert(values.end(), {std::string(kChequePaid), std::string(kChequeIssued)});
  }
  return select_rows(c, where + " ORDER BY BANCO, SUCURSAL, CTA_BCO, N_CHEQUE", values, rows, error);
}

}  // namespace pgw52
