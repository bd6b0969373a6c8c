/*
 * Holds the fixed table that describes each database file: its name, its record layout or plain
 * columns, and its primary key. The File value is itself the index into the table, so a lookup is
 * a single array access, and a compile-time check keeps rows and enumeration in step. Nothing here
 * changes at run time.
 */
#include "services/catalogue.hpp"

#include "data/records.hpp"
#include "data/register_tables.hpp"

namespace pgw52 {
namespace {

// Each row has either a record layout or, with a null layout, a plain table's columns, so code
// that uses desc must allow for null. Files without a primary key have an empty key name and a
// count of 0. The count must equal the number of key fields listed, as the check below compares
// ids only; places beyond it are empty texts. Key names follow no single pattern (CIGLLAVE0,
// PROLLAVE, SECLLAVE), so take them from here rather than build them from the table name. The
// files that share GEN_Desc are all keyed by CODIGO.
constexpr std::array<FileInfo, kFileCount> kFiles = {{
    {File::CIG, "CIG", &CIG_Desc, "CIGLLAVE0", {"CNSCIG"}, 1},
    {File::CIGT, "CIGT", &CIGT_Desc, "CIGTLLAVE0", {"CNSCIGT"}, 1},
    {File::CIGD, "CIGD", &CIGD_Desc, "", {}, 0},
    {File::PRO, "PRO", &PRO_Desc, "PROLLAVE", {"IDTERCERO"}, 1},
    {File::BCO, "BCO", &BCO_Desc, "BCOLLAVE", {"BANCO"}, 1},
    {File::BCU, "BCU", &BCU_Desc, "BCULLAVE", {"BANCO", "SUCURSAL"}, 2},
    {File::FCT, "FCT", &FCT_Desc, "FCTLLAVE0", {"CNSFCT"}, 1},
    {File::FPF, "FPF", &FPF_Desc, "FPFLLAVE", {"CODIGO"}, 1},
    {File::CUE, "CUE", &CUE_Desc, "CUELLAVE", {"COMPANIA", "CUENTA"}, 2},
    {File::RRU, "RRU", &RRU_Desc, "", {}, 0},
    {File::MCH, "MCH", &MCH_Desc, "", {}, 0},
    {File::BCT, "BCT", &BCT_Desc, "BCTLLAVE", {"BANCO", "SUCURSAL", "CTA_BCO"}, 3},
    {File::VSV, "VSV", &VSV_Desc, "VSVLLAVE", {"NOMBRE"}, 1},
    {File::PRM, "PRM", &PRM_Desc, "PRMLLAVE", {"USUARIO", "APLICACION", "PROCESO"}, 3},
    {File::SECUENCIA, "SECUENCIA", &SEQ_Desc, "SECLLAVE", {"NOMBRE"}, 1},
    {File::CBT, "CBT", &GEN_Desc, "CBTLLAVE", {"CODIGO"}, 1},
    {File::CUI, "CUI", &GEN_Desc, "CUILLAVE", {"CODIGO"}, 1},
    {File::IPF, "IPF", &GEN_Desc, "IPFLLAVE", {"CODIGO"}, 1},
    {File::GCSP, "GCSP", &GEN_Desc, "GCSPLLAVE", {"CODIGO"}, 1},
    {File::TDR, "TDR", &GEN_Desc, "TDRLLAVE", {"CODIGO"}, 1},
    {File::WDUM, "WDUM", &GEN_Desc, "WDUMLLAVE", {"CODIGO"}, 1},
    {File::WQBS, "WQBS", &GEN_Desc, "WQBSLLAVE", {"CODIGO"}, 1},
    {File::MBC, "MBC", &GEN_Desc, "MBCLLAVE", {"CODIGO"}, 1},
    {File::MBCD, "MBCD", &GEN_Desc, "MBCDLLAVE", {"CODIGO"}, 1},
    {File::FCTI, "FCTI", &GEN_Desc, "FCTILLAVE", {"CODIGO"}, 1},
    {File::EPR, "EPR", &GEN_Desc, "EPRLLAVE", {"CODIGO"}, 1},
    {File::MCP, "MCP", &GEN_Desc, "MCPLLAVE", {"CODIGO"}, 1},
    {File::SAC, "SAC", &GEN_Desc, "SACLLAVE", {"CODIGO"}, 1},
    {File::CBTN, "CBTN", &GEN_Desc, "CBTNLLAVE", {"CODIGO"}, 1},
    {File::TRC, "TRC", &GEN_Desc, "TRCLLAVE", {"CODIGO"}, 1},
    {File::CUZ, "CUZ", &GEN_Desc, "CUZLLAVE", {"CODIGO"}, 1},
    {File::CIGN, "CIGN", &GEN_Desc, "CIGNLLAVE", {"CODIGO"}, 1},
    {File::GCSS, "GCSS", &GEN_Desc, "GCSSLLAVE", {"CODIGO"}, 1},
    {File::CIGH, "CIGH", &GEN_Desc, "CIGHLLAVE", {"CODIGO"}, 1},
    {File::CHQ, "CHQ", nullptr, "CHQLLAVE", {"BANCO", "SUCURSAL", "CTA_BCO", "N_CHEQUE"}, 4, &CHQ_Row::table},
    {File::CHQEXP,
     "CHQEXP",
     nullptr,
     "CHQEXPLLAVE",
     {"BANCO", "SUCURSAL", "CTA_BCO", "N_CHEQUE", "ESTADO"},
     5,
     &CHQEXP_Row::table},
    {File::CHQIMP,
     "CHQIMP",
     nullptr,
     "CHQIMPLLAVE",
     {"BANCO", "SUCURSAL", "CTA_BCO", "N_CHEQUE", "CORRIDA"},
     5,
     &CHQIMP_Row::table},
    {File::IDENT, "IDENT", nullptr, "IDENTLLAVE", {"IDENTIDAD", "USUARIO"}, 2, &IDENT_Row::table},
    {File::CHQPAG,
     "CHQPAG",
     nullptr,
     "CHQPAGLLAVE",
     {"BANCO", "SUCURSAL", "CTA_BCO", "N_CHEQUE"},
     4,
     &CHQPAG_Row::table},
    {File::CHQEXC, "CHQEXC", nullptr, "CHQEXCLLAVE", {"ID"}, 1, &CHQEXC_Row::table},
}};

// Without the PRO row, BCO (4) would stand at index 3 and the check would fail. A row missing at
// the end is caught too: the unfilled element has id 0, which is CIG.
constexpr bool catalogue_in_order() {
  for (int i = 0; i < kFileCount; ++i)
    if (static_cast<int>(kFiles[i].id) != i) return false;
  return true;
}
// A new file therefore needs its enumerator before Count and its row at the same position, or the
// build stops.
static_assert(catalogue_in_order(), "file catalogue follows the File enumeration");

}  // namespace

// The index is not checked: File::Count is one past the last row and must not be passed. The
// reference stays valid for the whole program.
const FileInfo& file_info(File f) { return kFiles[static_cast<std::size_t>(f)]; }
// In File order, as a view of the table itself and not a copy.
std::span<const FileInfo> all_files() { return kFiles; }

}  // namespace pgw52
