// The database files of the check run: their labels, tables, record layouts
// and primary keys.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "data/dictionary.hpp"
#include "data/plain_table.hpp"

namespace pgw52 {

// clang-format off
enum class File : int {
  CIG, CIGT, CIGD, PRO, BCO, BCU, FCT, FPF, CUE, RRU, MCH, BCT, VSV, PRM, SECUENCIA,
  CBT, CUI, IPF, GCSP, TDR, WDUM, WQBS, MBC, MBCD, FCTI, EPR, MCP, SAC, CBTN, TRC, CUZ,
  CIGN, GCSS, CIGH, CHQ, CHQEXP, CHQIMP, IDENT, CHQPAG, CHQEXC,
  Count
};
// clang-format on
inline constexpr int kFileCount = static_cast<int>(File::Count);

struct FileInfo {
  File id;
  std::string_view table;     // the file label is the table name
  const RecordDesc* desc;     // layout of its record buffer; null for a plain table
  std::string_view key_name;  // primary key, empty when the file has none
  std::array<std::string_view, 5> key_fields;
  int key_count;
  const PlainTable* plain = nullptr;  // the columns of an application table without a record
};

const FileInfo& file_info(File f);
std::span<const FileInfo> all_files();

}  // namespace pgw52
