// The exceptions of the paid-items imports: the paid items that matched no
// issued cheque as issued. `pgw52 exceptions` lists them; resolving one keeps
// the note, who resolved it and when.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data/records.hpp"
#include "data/register_tables.hpp"
#include "register/cheque_listing.hpp"
#include "services/connection.hpp"

namespace pgw52 {

inline constexpr std::string_view kExceptionOpen = "abierta";
inline constexpr std::string_view kExceptionResolved = "resuelta";

struct ExceptionQuery {
  std::optional<std::string> bank, branch, account;  // UTF-8
  bool open_only = false;
};

// The exceptions in the order they were kept.
bool read_exceptions(Connection& c, const ExceptionQuery& q, std::vector<CHQEXC_Row>& rows, std::string& error);

// JSON keys id, bank, branch, account, number, kind, paid_date, amount, issued_amount, state, note.
void write_exceptions(const std::vector<CHQEXC_Row>& rows, ListingFormat format, std::ostream& out);

enum class ResolveStatus { Done, Refused, Fault };

// Marks the open exception `id` resolved with the note, the user, the
// identity that acted as that user and the time, in one transaction. Refused with `message` when there is no such
// exception or it is resolved already.
ResolveStatus resolve_exception(Connection& c, Int64 id, const std::string& note, const std::string& user,
                                const std::string& identity, std::string& message);

}  // namespace pgw52
