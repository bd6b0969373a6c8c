/*
 * Finds and clears fields by walking the descriptor table, so neither function needs the record's
 * struct type.
 */
#include "data/dictionary.hpp"

#include <cstring>

namespace pgw52 {

const FieldDesc* RecordDesc::find(std::string_view column) const {
  for (const FieldDesc& f : fields) {
    // Fillers can never be found as columns, whatever name is asked for.
    if (f.kind == Kind::Filler) continue;
    if (same_text_nocase(f.name, column)) return &f;
  }
  return nullptr;
}

void clear_record(const RecordDesc& desc, void* buffer) {
  auto* bytes = static_cast<char*>(buffer);
  for (const FieldDesc& f : desc.fields) {
    std::memset(bytes + f.offset, f.kind == Kind::String ? ' ' : 0, f.size);
  }
}

}  // namespace pgw52
