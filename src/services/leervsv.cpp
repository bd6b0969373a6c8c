/*
 * Reads settings through the module's VSV buffer and turns their text into numbers. LEERVSV
 * fetches by name and, when the record is missing, appends one with the default; any other fetch
 * error is reported on stderr and the default is returned.
 */
#include "services/leervsv.hpp"

#include <cstdio>

#include "data/cp1252.hpp"

namespace pgw52 {

namespace {

// The run goes on with the value; the user learns that the database did not take part.
void say_setting_problem(DataModule& db, const char* what, std::string_view name, std::string_view value) {
  std::fprintf(stderr, "pgw52: la variable %s no se pudo %s (%s); la corrida sigue con el valor '%s'\n",
               to_utf8(clip(name)).c_str(), what, db.file_error().c_str(), to_utf8(value).c_str());
}

}  // namespace

std::string LEERVSV(DataModule& db, std::string_view name, Byte, std::string_view description,
                    std::string_view type_word, std::string_view default_value) {
  db.clear(File::VSV);
  db.VSV.NOMBRE = clip(name);
  const int found = db.fetch(File::VSV);
  if (found == kNoError) return db.VSV.VALOR.str();
  if (found != kRecordNotFound) {
    say_setting_problem(db, "leer", name, default_value);
    return std::string(default_value);
  }
  // The buffer is filled again from a cleared state, so the new record carries nothing the failed
  // fetch may have left in it.
  db.clear(File::VSV);
  db.VSV.NOMBRE = clip(name);
  db.VSV.VALOR = default_value;
  db.VSV.TIPO = type_word;
  db.VSV.DESCRIPCION = description;
  db.append(File::VSV);
  if (db.error_code() != kNoError) say_setting_problem(db, "guardar", name, default_value);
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
    // Tested after every digit, so v cannot overflow however long the text is: 2147483648 gives 0,
    // while "12abc" stops at the letter and gives 12.
    if (v > 0x7fffffffLL) return 0;  // out of range: no number
  }
  return Long(negative ? -v : v);
}

}  // namespace pgw52
