// Locks that writers of the register take for the whole of a transaction,
// so that they follow one another where PostgreSQL would let them meet.
#pragma once

#include <cstdint>

#include "services/connection.hpp"

namespace pgw52 {

// Inside an open transaction: waits, at most the transaction's lock wait,
// for the lock of `key` in the class `kind` and holds it to the
// transaction's end. It is a lock of the program's own (an advisory lock of
// PostgreSQL), which no other statement waits for. An SQLite transaction
// holds the whole file from its begin: there it is always true. False with
// last_error() (and platform_fault() when the database was lost) when the
// wait is over or the database fails.
bool hold_transaction_lock(Connection& c, std::int32_t kind, std::int32_t key);

}  // namespace pgw52
