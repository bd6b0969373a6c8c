/*
 * Writes run error lines through the RRU record; log_error sets only MENSAJE, so TIPO and CNS stay
 * as GENERAR_CHEQUES left them.
 */
#include "orders/order_context.hpp"

namespace pgw52 {

void log_error(DataModule& db, std::string_view text) {
  db.RRU.MENSAJE = text;
  db.append(File::RRU);
}

std::string sql_error_line(const DataModule& db, std::string_view statement) {
  return "ERROR EN SENTENCIA SQL " + std::string(statement) + " " + std::string(clip(db.file_error()));
}

}  // namespace pgw52
