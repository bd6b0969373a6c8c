// The tables of the check run's database, made from the data dictionary.
#pragma once

#include <string>

#include "services/connection.hpp"

namespace pgw52 {

// Creates every table and index that is missing; safe to run again.
bool create_schema(Connection& c, std::string& error);

// True when every table of the catalogue exists.
bool schema_present(Connection& c, std::string& missing);

}  // namespace pgw52
