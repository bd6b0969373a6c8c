/*
 * Takes a PostgreSQL advisory lock that is released when the transaction ends; any other backend
 * gets true without a statement.
 */
#include "register/transaction_lock.hpp"

namespace pgw52 {

bool hold_transaction_lock(Connection& c, std::int32_t kind, std::int32_t key) {
  if (c.backend() != Backend::PostgreSQL) return true;
  auto lock = c.prepare("SELECT pg_advisory_xact_lock(?, ?)");
  if (!lock) return false;
  lock->bind_int(1, kind);
  lock->bind_int(2, key);
  return lock->step() == Step::Row;
}

}  // namespace pgw52
