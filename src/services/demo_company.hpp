// A small sample company for trying the check run: suppliers with and without
// e-mail, banks and branches, paying bank accounts, payment forms, invoices,
// ledger accounts, payment orders and a global order, settings and one user.
#pragma once

#include <string>

#include "services/connection.hpp"

namespace pgw52 {

// Loads the sample company into a database that has the schema. Safe to run
// again: rows that exist are left alone.
bool load_demo_company(Connection& c, std::string& error);

}  // namespace pgw52
