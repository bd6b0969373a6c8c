/*
 * Turns a finished RunOutcome into an indented JSON text ending in a newline. summary_json builds
 * the document section by section, calling order_json for each order, and takes totals, file paths
 * and exit status from the outcome's own methods. Every key is written in every case, with null
 * where there is nothing to tell, so a script can rely on the shape.
 */
#include "run/run_summary.hpp"

#include <nlohmann/json.hpp>

namespace pgw52 {
namespace {

// Keys in the order a reader expects them, not sorted.
using json = nlohmann::ordered_json;

const char* outcome_word(OrderState s) {
  // There is no default, so a compiler that checks switches can point out a state added later.
  switch (s) {
    case OrderState::Printed: return "printed";
    case OrderState::NotPrinted: return "not printed";
    case OrderState::Failed: return "failed";
    case OrderState::NotReached: break;
  }
  return "not reached";
}

json text_or_null(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

json order_json(const RunOutcome& r, const OrderOutcome& o) {
  json j;
  j["kind"] = o.kind;
  j["cns"] = o.cns;
  j["outcome"] = outcome_word(o.state);
  // For these two states the reason is a string even when empty; for the others it is null.
  const bool why = o.state == OrderState::Failed || o.state == OrderState::NotPrinted;
  j["reason"] = why ? json(o.reason) : json(nullptr);
  // What a committed order was given stays known even when its check did not land.
  const auto known = [&](const std::string& s) { return o.committed ? text_or_null(s) : json(nullptr); };
  j["voucher"] = known(o.voucher);
  j["cheque"] = known(o.cheque);
  j["bank"] = known(o.bank);
  j["branch"] = known(o.branch);
  j["account"] = known(o.account);
  // Null until committed, since the initial 0 would read as an amount.
  j["amount"] = o.committed ? json(o.amount) : json(nullptr);
  // The value's type varies: a path when the page has a copy, else the page number of a committed
  // order, else null.
  if (o.page_copy != kNoFile)
    j["page"] = r.file(o.page_copy);
  else if (o.committed && o.page > 0)
    j["page"] = o.page;
  else
    j["page"] = nullptr;
  // An order without a notice holds kNoFile, which file() turns into "" and this into null.
  j["notice"] = text_or_null(r.file(o.notice));
  return j;
}

}  // namespace

std::string summary_json(const RunOutcome& r) {
  json doc;
  doc["run"] = {{"id", r.id},     {"started", r.started},         {"ended", r.ended},
                {"user", r.user}, {"identity", r.identity},       {"company", r.company},
                {"mode", r.mode}, {"destination", r.destination}, {"database", r.database}};
  // Made an array from the start, so that a run without orders gives [] and not null.
  json orders = json::array();
  for (const OrderOutcome& o : r.orders) orders.push_back(order_json(r, o));
  doc["orders"] = std::move(orders);
  // An order has exactly one state, so the last four add up to "selected".
  doc["totals"] = {{"selected", r.orders.size()},
                   {"printed", r.count(OrderState::Printed)},
                   {"not_printed", r.count(OrderState::NotPrinted)},
                   {"failed", r.count(OrderState::Failed)},
                   {"not_reached", r.count(OrderState::NotReached)}};
  doc["files"] = std::vector<std::string>(r.files);
  doc["exit"] = {{"status", r.exit_status()}, {"reason", r.exit_reason()}};
  // Texts that are not valid UTF-8 are replaced rather than refused: the summary is always written.
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace pgw52
