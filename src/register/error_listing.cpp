/*
 * Reads the lines that one run left in RRU and writes them as a full listing or a short excerpt.
 * last_logged_run finds a run id, run_error_lines loads that run's records by ID, and
 * write_error_listing renders the records its caller passes in. write_error_excerpt takes only the
 * id and loads the lines itself. The table and the excerpt share the helpers that name the order
 * and flatten the message.
 */
#include "register/error_listing.hpp"

#include <nlohmann/json.hpp>

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "services/record_rows.hpp"

namespace pgw52 {
namespace {

// The log's text on one line: its line breaks as blanks.
std::string message_text(const RRU_Record& l) {
  std::string text = field_utf8(l.MENSAJE.view());
  for (char& ch : text)
    if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
  return text;
}

// CNS decides: TIPO "A" with CNS "15" gives "A:15", while a blank CNS gives an empty text even if
// TIPO is filled.
std::string order_text(const RRU_Record& l) {
  return l.CNS.blank() ? std::string() : field_utf8(l.TIPO.view()) + ":" + field_utf8(l.CNS.view());
}

}  // namespace

// An empty log counts as success and leaves `run` empty, so callers must test both the result and
// the id.
bool last_logged_run(Connection& c, std::string& run, std::string& error) {
  run.clear();
  auto st = c.prepare("SELECT CORRIDA FROM RRU WHERE CORRIDA <> '' ORDER BY ID DESC LIMIT 1");
  if (!st) return error = c.last_error(), false;
  switch (st->step()) {
    case Step::Row: run = st->column_text(0); return true;
    case Step::Done: return true;
    case Step::Error: break;
  }
  error = c.last_error();
  return false;
}

bool run_error_lines(Connection& c, const std::string& run, std::vector<RRU_Record>& lines, std::string& error) {
  lines.clear();
  return select_records(c, File::RRU, "WHERE CORRIDA = ? ORDER BY ID", {run}, lines, error);
}

void write_error_listing(const std::string& run, const std::vector<RRU_Record>& lines, ListingFormat format,
                         std::ostream& out) {
  // The message goes in with its line breaks, which JSON escapes; without lines the output is an
  // empty array.
  if (format == ListingFormat::Json) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const RRU_Record& l : lines)
      all.push_back({{"run", field_utf8(l.CORRIDA.view())},
                     {"user", field_utf8(l.USUARIO.view())},
                     {"identity", field_utf8(l.IDENTIDAD.view())},
                     {"at", field_utf8(l.MOMENTO.view())},
                     {"kind", field_utf8(l.TIPO.view())},
                     {"cns", field_utf8(l.CNS.view())},
                     {"message", field_utf8(l.MENSAJE.view())}});
    out << all.dump(2) << "\n";
    return;
  }
  out << (run.empty() ? tr("El registro de errores RRU no tiene líneas de ninguna corrida")
                      : trf("Corrida {}: {} líneas en el registro de errores RRU", run, lines.size()))
      << "\n";
  if (run.empty()) return;
  std::vector<std::vector<std::string>> cells;
  for (const RRU_Record& l : lines)
    cells.push_back({field_utf8(l.MOMENTO.view()), field_utf8(l.USUARIO.view()), order_text(l), message_text(l)});
  write_aligned_table({{tr("Momento")}, {tr("Usuario")}, {tr("Orden")}, {tr("Mensaje")}}, cells, out);
}

void write_error_excerpt(Connection& c, const std::string& run, std::ostream& out, std::size_t shown) {
  std::vector<RRU_Record> lines;
  std::string ignored;
  if (run.empty() || !run_error_lines(c, run, lines, ignored) || lines.empty()) return;
  for (std::size_t i = 0; i < lines.size() && i < shown; ++i) {
    const std::string order = order_text(lines[i]);
    out << "pgw52:   " << (order.empty() ? "" : order + ": ") << message_text(lines[i]) << "\n";
  }
  // With 25 lines and `shown` at 10, ten are printed and this line tells of 15 more; with exactly
  // ten it is left out.
  if (lines.size() > shown)
    out << "pgw52: " << trf("{} líneas más; todas con: pgw52 errors --run {}", lines.size() - shown, run) << "\n";
}

}  // namespace pgw52
