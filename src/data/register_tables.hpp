// The register's own tables beside the cheque register, as plain rows.
#pragma once

#include "data/plain_table.hpp"

namespace pgw52 {

// clang-format off
// What the positive-pay exports with --new told the bank: one row per cheque
// and state exported, with the export that held it, its time (ISO 8601) and
// the identity that made it.
#define PGW52_COLUMNS_CHQEXP(C)                                                  \
  C(BANCO, Text) C(SUCURSAL, Text) C(CTA_BCO, Text) C(N_CHEQUE, Integer)        \
  C(ESTADO, Text) C(EXPORTACION, Text) C(MOMENTO, Text) C(IDENTIDAD, Text)
PGW52_PLAIN_TABLE(CHQEXP, "CHQEXP", PGW52_COLUMNS_CHQEXP)

// Every output of a registered cheque's check, first print and reprints
// alike: the run that printed it, its user and identity, the time (ISO 8601)
// and the destination.
#define PGW52_COLUMNS_CHQIMP(C)                                                  \
  C(BANCO, Text) C(SUCURSAL, Text) C(CTA_BCO, Text) C(N_CHEQUE, Integer)        \
  C(CORRIDA, Text) C(USUARIO, Text) C(MOMENTO, Text) C(DESTINO, Text)           \
  C(IDENTIDAD, Text)
PGW52_PLAIN_TABLE(CHQIMP, "CHQIMP", PGW52_COLUMNS_CHQIMP)

// The identities the platform authenticates (an operating-system login or a
// PostgreSQL role) and the application users each may act as, one row per
// pair. While the table is empty the database does not restrict the users.
#define PGW52_COLUMNS_IDENT(C) C(IDENTIDAD, Text) C(USUARIO, Text)
PGW52_PLAIN_TABLE(IDENT, "IDENT", PGW52_COLUMNS_IDENT)
// clang-format on

}  // namespace pgw52
