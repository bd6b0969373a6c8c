#include "services/leervsv.hpp"

namespace pgw52 {

std::string LEERVSV(DataModule& db, std::string_view name, Byte, std::string_view description,
                    std::string_view type_word, std::string_view default_value) {
  db.clear(File::VSV);
  db.VSV.NOMBRE = clip(name);
  if (db.fetch(File::VSV) == kNoError) return db.VSV.VALOR.str();
  db.clear(File::VSV);
  db.VSV.NOMBRE = clip(name);
  db.VSV.VALOR = default_value;
  db.VSV.TIPO = type_word;
  db.VSV.DESCRIPCION = description;
  db.append(File::VSV);
  return std::string(default_value);
}

Long setting_number(std::string_view text) {
  text = left_trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 0x7fffffffLL) return 0;  // out of range: no number
  }
  return Long(negative ? -v : v);
}

}  // namespace pgw52
