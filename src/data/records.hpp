// The database records of the check run, at the offsets of the shared layout.
// Fields no other program fixes (marked "own") fill the gaps with columns of
// this module; Filler bytes are not stored.
#pragma once

#include "data/dictionary.hpp"

namespace pgw52 {

// The record tables keep their hand-laid columns: name, type, offset.
// clang-format off
// Payment order.
#define PGW52_FIELDS_CIG(F)              \
  F(COMPANIA, CStr<21>, 0)               \
  F(CNSCIG, CStr<41>, 21)                \
  F(FILL_62, Filler<2>, 62)              \
  F(N_CBTE, CStr<17>, 64)                \
  F(IDTERCERO, CStr<21>, 81)             \
  F(FECHA, DateF, 102)                   \
  F(ESTADO, CStr<13>, 106)               \
  F(USUARIO, CStr<31>, 119)              \
  F(FILL_150, Filler<3>, 150)            \
  F(VALOR, RealF, 153)                   \
  F(GRUPO, CStr<17>, 161)                \
  F(FILL_178, Filler<10>, 178)           \
  F(OTRO_BENEF, CStr<2>, 188)            \
  F(BENEFICIARIO, CStr<153>, 190)        \
  F(OBSERVACIONES, CStr<1001>, 343)      \
  F(CONTABILIZADO, LongF, 1344)
PGW52_RECORD(CIG, "CIG", PGW52_FIELDS_CIG, 1348)

// Global payment order: one check for detail lines of several orders.
#define PGW52_FIELDS_CIGT(F)             \
  F(COMPANIA, CStr<21>, 0)               \
  F(CNSCIGT, CStr<41>, 21)               \
  F(FILL_62, Filler<2>, 62)              \
  F(N_CBTE, CStr<17>, 64)                \
  F(IDTERCERO, CStr<21>, 81)             \
  F(FECHA, DateF, 102)                   \
  F(FILL_106, Filler<47>, 106)           \
  F(VALOR, RealF, 153)                   \
  F(CONTABILIZADO, LongF, 161)
PGW52_RECORD(CIGT, "CIGT", PGW52_FIELDS_CIGT, 165)

// Payment order detail line.
#define PGW52_FIELDS_CIGD(F)             \
  F(CNSCIG, CStr<41>, 0)                 \
  F(CNSFCT, CStr<41>, 41)                \
  F(COMPROMISO, CStr<17>, 82)            \
  F(FORMAPAGO, CStr<48>, 99)             \
  F(BANCO, CStr<5>, 147)                 \
  F(SUCURSAL, CStr<21>, 152)             \
  F(CTA_BCO, CStr<21>, 173)              \
  F(N_CHEQUE, CStr<181>, 194)            \
  F(TABLACNS, CStr<41>, 375)             \
  F(CNSCIGT, CStr<41>, 416)              \
  F(VALOR, RealF, 457)
PGW52_RECORD(CIGD, "CIGD", PGW52_FIELDS_CIGD, 465)

// Third party (supplier).
#define PGW52_FIELDS_PRO(F)              \
  F(FILL_0, Filler<4>, 0)                \
  F(IDTERCERO, CStr<21>, 4)              \
  F(RAZONSOCIAL, CStr<201>, 25)          \
  F(NIT, CStr<21>, 226)                  \
  F(DIRECCION, CStr<101>, 247)           \
  F(FILL_348, Filler<320>, 348)          \
  F(CUENTA, CStr<326>, 668)              \
  F(EMAIL, CStr<256>, 994)               \
  F(BANCO, CStr<5>, 1250)                \
  F(TIPO_CTA, CStr<2>, 1255)
PGW52_RECORD(PRO, "PRO", PGW52_FIELDS_PRO, 1257)

// Bank.
#define PGW52_FIELDS_BCO(F) F(BANCO, CStr<5>, 0) F(DESCRIPCION, CStr<61>, 5)
PGW52_RECORD(BCO, "BCO", PGW52_FIELDS_BCO, 66)

// Bank branch.
#define PGW52_FIELDS_BCU(F) \
  F(BANCO, CStr<5>, 0) F(SUCURSAL, CStr<21>, 5) F(DESCRIPCION, CStr<61>, 26)
PGW52_RECORD(BCU, "BCU", PGW52_FIELDS_BCU, 87)

// Invoice or commitment.
#define PGW52_FIELDS_FCT(F)              \
  F(CNSFCT, CStr<41>, 0)                 \
  F(IDTERCERO, CStr<21>, 41)             \
  F(FILL_62, Filler<23>, 62)             \
  F(N_FACTURA, CStr<50>, 85)             \
  F(VR_TOTAL, RealF, 135)                \
  F(FECHA, DateF, 143)                   \
  F(FILL_147, Filler<4>, 147)            \
  F(ACUM_PAG, RealF, 151)                \
  F(CUENTA, CStr<31>, 159)
PGW52_RECORD(FCT, "FCT", PGW52_FIELDS_FCT, 190)

// Payment form.
#define PGW52_FIELDS_FPF(F) \
  F(CODIGO, CStr<17>, 0) F(DESCRIPCION, CStr<53>, 17) F(TIPO, CStr<3>, 70)
PGW52_RECORD(FPF, "FPF", PGW52_FIELDS_FPF, 73)

// Chart of accounts.
#define PGW52_FIELDS_CUE(F) \
  F(COMPANIA, CStr<21>, 0) F(CUENTA, CStr<31>, 21) F(NOMCUENTA, CStr<81>, 52)
PGW52_RECORD(CUE, "CUE", PGW52_FIELDS_CUE, 133)

// Run error log. Beyond the shared text, own fields: the run that wrote the
// line (its id), its user, when the line was written (ISO 8601), the kind
// and consecutive of the order it is about (blank for a line of no order),
// and the identity the platform authenticated for the run.
#define PGW52_FIELDS_RRU(F)              \
  F(MENSAJE, Str<1500>, 0)               \
  F(CORRIDA, CStr<41>, 1500)             \
  F(USUARIO, CStr<31>, 1541)             \
  F(MOMENTO, CStr<26>, 1572)             \
  F(TIPO, CStr<21>, 1598)                \
  F(CNS, CStr<188>, 1619)               \
  F(IDENTIDAD, CStr<64>, 1807)
PGW52_RECORD(RRU, "RRU", PGW52_FIELDS_RRU, 1871)

// Ledger movement; the run's movement queue QMCH has exactly this layout.
#define PGW52_FIELDS_MCH(F)              \
  F(COMPANIA, CStr<21>, 0)               \
  F(ANO, CStr<5>, 21)                    \
  F(MES, CStr<3>, 26)                    \
  F(UBICACION, CStr<21>, 29)             \
  F(MCPCNS, CStr<41>, 50)                \
  F(COMPROBANTE, CStr<21>, 91)           \
  F(DOCUMENTO, CStr<21>, 112)            \
  F(NROASIENTO, CStr<41>, 133)           \
  F(FECHACTABLE, DateF, 174)             \
  F(CUENTA, CStr<31>, 178)               \
  F(IDTERCERO, CStr<21>, 209)            \
  F(DETALLE, CStr<61>, 230)              \
  F(VALOR, RealF, 291)                   \
  F(CANTIDAD, RealF, 299)                \
  F(TIPO, CStr<3>, 307)                  \
  F(MONEDA, CStr<4>, 310)                \
  F(TASA, RealF, 314)                    \
  F(VALOROTRO, RealF, 322)               \
  F(VALORBASE, RealF, 330)               \
  F(PORCENTAJE, RealF, 338)              \
  F(CPTORETEN, CStr<5>, 346)             \
  F(REFERENCIA2, CStr<21>, 351)          \
  F(REFERENCIA1, CStr<21>, 372)          \
  F(CCOSTO, CStr<21>, 393)               \
  F(AREA, CStr<21>, 414)                 \
  F(DPTO, CStr<21>, 435)                 \
  F(GRUPO, CStr<21>, 456)                \
  F(SUBGRUPO, CStr<21>, 477)             \
  F(PRODUCTO, CStr<21>, 498)             \
  F(SECCION, CStr<21>, 519)              \
  F(SUCURSAL, CStr<21>, 540)             \
  F(BANCO_G, CStr<5>, 561)               \
  F(SUCURSAL_G, CStr<21>, 566)           \
  F(CTA_BCO_G, CStr<21>, 587)            \
  F(N_CHEQUE, CStr<21>, 608)             \
  F(USUARIO, CStr<31>, 629)              \
  F(FECHA_MDF_DATE, DateF, 660)          \
  F(FECHA_MDF_TIME, TimeF, 664)          \
  F(PROGRAMA, CStr<21>, 668)             \
  F(AUXILIAR, CStr<131>, 689)            \
  F(TABLA, CStr<9>, 820)                 \
  F(CNSTABLA, CStr<41>, 829)             \
  F(PROYECTO, CStr<21>, 870)             \
  F(NIVEL, CStr<21>, 891)                \
  F(IDSEDE, CStr<6>, 912)                \
  F(CNSPUC, CStr<31>, 918)               \
  F(DIA, CStr<3>, 949)                   \
  F(DIVISION, CStr<21>, 952)             \
  F(SUBDIVISION, CStr<21>, 973)          \
  F(N_CUOTA, ShortF, 994)                \
  F(IDMANUAL, CStr<2>, 996)              \
  F(MNJ_CONVENIO, CStr<2>, 998)          \
  F(CONVENIO, CStr<21>, 1000)            \
  F(CPTCONVENIO, CStr<31>, 1021)         \
  F(LOTE_SUMINISTRO, CStr<41>, 1052)     \
  F(FCH_PRG_DATE, DateF, 1093)           \
  F(FCH_PRG_TIME, TimeF, 1097)           \
  F(REMISION, CStr<21>, 1101)            \
  F(N_PRESTAMO, CStr<13>, 1122)          \
  F(CNSEMPZ, LongF, 1135)                \
  F(INDCPTORET, CStr<2>, 1139)           \
  F(ANO_CAUS, CStr<5>, 1141)             \
  F(MES_CAUS, CStr<3>, 1146)             \
  F(DOCUMENTOEQ, CStr<21>, 1149)         \
  F(LIBRO, CStr<17>, 1170)               \
  F(IMPUTACION, CStr<31>, 1187)
PGW52_RECORD(MCH, "MCH", PGW52_FIELDS_MCH, 1218)

// Bank account that pays: its ledger account and its last cheque number.
#define PGW52_FIELDS_BCT(F)                                                       \
  F(BANCO, CStr<5>, 0) F(SUCURSAL, CStr<21>, 5) F(CTA_BCO, CStr<21>, 26)         \
  F(CUENTA, CStr<31>, 47) F(CHEQUE, Int64F, 78)
PGW52_RECORD(BCT, "BCT", PGW52_FIELDS_BCT, 86)

// System setting.
#define PGW52_FIELDS_VSV(F)                                                       \
  F(NOMBRE, CStr<41>, 0) F(VALOR, CStr<256>, 41) F(TIPO, CStr<21>, 297)          \
  F(DESCRIPCION, CStr<121>, 318)
PGW52_RECORD(VSV, "VSV", PGW52_FIELDS_VSV, 439)

// Access right: a row grants the process to the user in the application.
#define PGW52_FIELDS_PRM(F) \
  F(USUARIO, CStr<31>, 0) F(APLICACION, CStr<13>, 31) F(PROCESO, CStr<26>, 44)
PGW52_RECORD(PRM, "PRM", PGW52_FIELDS_PRM, 70)

// Numbering sequence: the last number given under a name.
#define PGW52_FIELDS_SEQ(F) F(NOMBRE, CStr<81>, 0) F(ULTIMO, Int64F, 81)
PGW52_RECORD(SEQ, "SECUENCIA", PGW52_FIELDS_SEQ, 89)

// Files that the run only opens or brackets in its transactions.
#define PGW52_FIELDS_GEN(F) F(CODIGO, CStr<41>, 0) F(DESCRIPCION, CStr<121>, 41)
PGW52_RECORD(GEN, "GEN", PGW52_FIELDS_GEN, 162)

// One entry of the selection queue GLO:QGCIG.
#define PGW52_FIELDS_QGCIG(F) F(CNS, CStr<188>, 0) F(TIPO, CStr<21>, 188)
PGW52_RECORD(QGCIG, "QGCIG", PGW52_FIELDS_QGCIG, 209)

// clang-format on
}  // namespace pgw52
