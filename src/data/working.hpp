// The working data that one check run owns: the working record LOC, the
// posting group DTO, the run counters CTR and the run queues.
#pragma once

#include <array>
#include <vector>

#include "data/dictionary.hpp"
#include "data/records.hpp"

namespace pgw52 {

// Working record of the run.
struct LOC_Record {
  std::array<CStr<100>, 10> OBSERVACIONES;
  Long ENTERS;
  Str<16> N_CHEQUE;
  Str<80> BENEFICIARIO;
  CStr<21> CBTE_CNT;
  Real NETO;
  Str<255> DESCRIPCION;
  CStr<10040> FILTRADO;
  Str<100> RAZONSOCIAL;
  CStr<17> N_CBTE;
  Real VALOR;
  Long ERROR;
  Str<1> IMPRIME;
  std::array<Str<100>, 10> DESCRIPCION2;
  Str<100> CUENTA_PRO;
  CStr<31> BCO_DESCRIPCION;
  CStr<121> DSC_TERCERO;
  std::array<Str<16>, 30> CUENTA;
  std::array<Real, 30> VR_CUENTA;
  std::array<CStr<5>, 30> TIPO;
  std::array<CStr<30>, 30> DCS_CUE;

  void clear();
};

// Posting group handed whole to the posting routine: packed, 151 bytes.
#define PGW52_FIELDS_DTO(F)  \
  F(GEN_EGRESO, ByteF, 0)    \
  F(EGRESO_BCO, ByteF, 1)    \
  F(DETALLE, ByteF, 2)       \
  F(N_CBTE, CStr<21>, 3)     \
  F(N_CHEQUE, CStr<21>, 24)  \
  F(BANCO, CStr<21>, 45)     \
  F(SUCURSAL, CStr<21>, 66)  \
  F(CTA_BCO, CStr<21>, 87)   \
  F(TABLACNS, CStr<41>, 108) \
  F(EGRESOBCO, CStr<2>, 149)
PGW52_RECORD(DTO, "DTO", PGW52_FIELDS_DTO, 151)

// Entry of QCIG: an individual order that the posting settles.
#define PGW52_FIELDS_QCIG(F) F(CNSCIG, CStr<41>, 0)
PGW52_RECORD(QCIG, "QCIG", PGW52_FIELDS_QCIG, 41)

// The movement queue has the ledger movement's layout, field for field.
using QMCH_Record = MCH_Record;
static_assert(sizeof(QMCH_Record) == 1218);

// Entry of QMCH1: one voucher line per account.
struct QMCH1_Record {
  CStr<21> CUENTA;
  CStr<81> NOMCUENTA;
  Real VALOR = 0;
  Real PORCENTAJE = 0;
};

// Run counters.
struct CTR_Block {
  Long MODO_EGRESO = 0;
  Long CBTE_BCO = 0;
  Long DETALLE = 0;
  Long POSICION = 0;
  Long HALLADAS = 0;
  Real VALOR = 0;
  Real TOTAL = 0;
};

}  // namespace pgw52
