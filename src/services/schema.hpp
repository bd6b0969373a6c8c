// The tables of the check run's database, made from the data dictionary.
#pragma once

#include <string>

#include "services/connection.hpp"

namespace pgw52 {

// Creates every table and index that is missing and adds the columns that a
// table of an older version lacks (old rows take the columns' defaults), all
// in one transaction; safe to run again.
bool create_schema(Connection& c, std::string& error);

// True when every table of the catalogue exists with every column of its
// record; else `missing` names the first table ("RRU") or column ("RRU.CORRIDA") missing.
bool schema_present(Connection& c, std::string& missing);

}  // namespace pgw52
