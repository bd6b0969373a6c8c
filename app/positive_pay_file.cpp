/*
 * Takes one export from register rows to a file on disk: the rows are read, laid out in memory as
 * one text, written whole and, for an export of new cheques only, then recorded as exported. A
 * step that fails ends the call before the next one starts.
 */
#include "positive_pay_file.hpp"

#include <filesystem>

#include "platform/file_links.hpp"
#include "platform/mail/outbox.hpp"
#include "platform/messages.hpp"
#include "run/run_outcome.hpp"

namespace pgw52::app {

PayFileStatus write_positive_pay_file(Connection& c, const PositivePayRequest& request, const PositivePayLayout& layout,
                                      const std::string& output, std::size_t& count, std::string& error) {
  std::vector<CHQ_Record> rows;
  std::string text, why;
  if (!positive_pay_rows(c, request, rows, why)) {
    error = trf("no se puede leer el registro de cheques: {}", why);
    return PayFileStatus::Fault;
  }
  if (!write_positive_pay(layout, request.account, rows, today(), text, why)) {
    error = trf("el formato de pago positivo no puede contener {}", why);
    return PayFileStatus::BadLayout;
  }
  // The file is on disk before the register remembers it: a stop in between
  // exports the same cheques again, never loses one.
  const std::filesystem::path target(output);
  if (!write_file_whole(target, text, why) ||
      sync_folder(target.parent_path().empty() ? "." : target.parent_path().string()) != 0) {
    // `sync_folder` reports only a number, so when it is the step that failed `why` can still be
    // empty and the message names just the path.
    error = why.empty() ? trf("no se pudo escribir {}", output) : trf("no se pudo escribir {}: {}", output, why);
    return PayFileStatus::Fault;
  }
  if (request.only_new && !remember_export(c, rows, new_run_id(), why)) {
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    error = trf("la exportación no quedó registrada ({}); el archivo se borró: vuelva a exportar", why);
    return PayFileStatus::Fault;
  }
  // Set only on success; the other returns leave the caller's value as it was.
  count = rows.size();
  return PayFileStatus::Written;
}

}  // namespace pgw52::app
