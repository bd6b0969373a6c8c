#include "orders/order_context.hpp"

namespace pgw52 {

void log_error(DataModule& db, std::string_view text) {
  db.RRU.MENSAJE = text;
  db.append(File::RRU);
}

}  // namespace pgw52
