/*
 * Builds the one-line cause of a platform fault from a fixed text for its kind.
 */
#include "services/platform_fault.hpp"

namespace pgw52 {

std::string fault_cause(FaultKind kind, std::string_view detail) {
  std::string what;
  switch (kind) {
    case FaultKind::ConnectionLost: what = "CONEXION CON LA BASE DE DATOS PERDIDA"; break;
    case FaultKind::DiskFull: what = "DISCO DE LA BASE DE DATOS LLENO"; break;
    case FaultKind::InputOutput: what = "ERROR DE LECTURA O ESCRITURA EN LA BASE DE DATOS"; break;
    case FaultKind::ReadOnly: what = "BASE DE DATOS DE SOLO LECTURA"; break;
    case FaultKind::FileReplaced: what = "EL ARCHIVO DE LA BASE DE DATOS FUE BORRADO O REEMPLAZADO"; break;
    case FaultKind::ErrorLog: what = "REGISTRO DE ERRORES RRU NO ESCRIBIBLE"; break;
  }
  // An empty detail adds no brackets; DiskFull with "no space" gives "DISCO DE LA BASE DE DATOS
  // LLENO (no space)".
  if (!detail.empty()) what += " (" + std::string(detail) + ")";
  return what;
}

}  // namespace pgw52
