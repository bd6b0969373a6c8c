// The register's own tables beside the cheque register, as plain rows.
#pragma once

#include "data/plain_table.hpp"

namespace pgw52 {

// clang-format off
// The cheque register: one row per cheque number issued, written by the
// posting in the order's transaction. FECHA is the date the check carries
// (ISO 8601) and VALOR its amount in cents. ESTADO "emitido", "anulado" or
// "cobrado"; SALIDA_CHEQUE "pendiente" until the check is on disk or with a
// printer, then "impreso"; SALIDA_AVISO "pendiente", "en bandeja" (its
// message lies in the outbox, file AVISO), "enviado", or empty when no notice
// is due. CHEQUE_ANTERIOR / CHEQUE_NUEVO link a reissued cheque and its
// replacement (0 = none); IMPRESIONES counts the check's outputs. Times are
// ISO 8601. IDENTIDAD is the identity that issued the cheque, ANULA_IDENTIDAD
// the one that voided it, beside the application users USUARIO and ANULADO_POR.
#define PGW52_COLUMNS_CHQ(C)                                                     \
  C(BANCO, Text) C(SUCURSAL, Text) C(CTA_BCO, Text) C(N_CHEQUE, Integer)        \
  C(N_CBTE, Text) C(TIPO, Text) C(CNS, Text) C(BENEFICIARIO, Text)              \
  C(VALOR, Cents) C(FECHA, Text) C(CORRIDA, Text) C(USUARIO, Text)              \
  C(MOMENTO, Text) C(ESTADO, Text) C(SALIDA_CHEQUE, Text)                       \
  C(SALIDA_AVISO, Text) C(AVISO, Text) C(CHEQUE_ANTERIOR, Integer)              \
  C(CHEQUE_NUEVO, Integer) C(IMPRESIONES, Integer) C(MOTIVO, Text)              \
  C(ANULADO_POR, Text) C(MOMENTO_ANULA, Text) C(CBTE_REVERSA, Text)             \
  C(IDENTIDAD, Text) C(ANULA_IDENTIDAD, Text)
PGW52_PLAIN_TABLE(CHQ, "CHQ", PGW52_COLUMNS_CHQ)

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

// The paid items of the bank that paid a cheque of the register (its state
// "cobrado"): the paid date (ISO 8601) and amount in cents and the import
// that read it: its run, user and identity, time, and the file's name and line.
#define PGW52_COLUMNS_CHQPAG(C)                                                  \
  C(BANCO, Text) C(SUCURSAL, Text) C(CTA_BCO, Text) C(N_CHEQUE, Integer)        \
  C(FECHA_COBRO, Text) C(VALOR_COBRO, Integer) C(CORRIDA, Text)                 \
  C(USUARIO, Text) C(MOMENTO, Text) C(ARCHIVO, Text) C(LINEA, Integer)          \
  C(IDENTIDAD, Text)
PGW52_PLAIN_TABLE(CHQPAG, "CHQPAG", PGW52_COLUMNS_CHQPAG)

// A paid item of the bank that does not match the register: its kind ("no
// emitido", "anulado", "valor distinto", "cobrado antes de emitido",
// "cobrado dos veces"), the paid date and amount and the issued amount (in
// cents, 0 when none was issued), the import that read it, and its state
// "abierta" until someone resolves it with a note.
#define PGW52_COLUMNS_CHQEXC(C)                                                  \
  C(ID, Integer) C(BANCO, Text) C(SUCURSAL, Text) C(CTA_BCO, Text)              \
  C(N_CHEQUE, Integer) C(TIPO, Text) C(FECHA_COBRO, Text)                       \
  C(VALOR_COBRO, Integer) C(VALOR_EMITIDO, Integer) C(CORRIDA, Text)            \
  C(USUARIO, Text) C(MOMENTO, Text) C(ARCHIVO, Text) C(LINEA, Integer)          \
  C(ESTADO, Text) C(NOTA, Text) C(RESUELTO_POR, Text)                           \
  C(MOMENTO_RESUELTO, Text) C(IDENTIDAD, Text) C(RESUELTO_IDENTIDAD, Text)
PGW52_PLAIN_TABLE(CHQEXC, "CHQEXC", PGW52_COLUMNS_CHQEXC)
// clang-format on

}  // namespace pgw52
