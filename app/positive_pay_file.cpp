#include "positive_pay_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/atomic_file.hpp"
#include "platform/file_links.hpp"
#include "platform/messages.hpp"
#include "data/run_id.hpp"

namespace fs = std::filesystem;

namespace pgw52::app {
namespace {

std::string account_name(const PayAccount& a) { return a.bank + "-" + a.branch + "-" + a.account; }

// Where the text of an export goes: `prepare` readies it without showing it,
// `publish` makes it visible, `withdraw` takes back what an export that is
// given up had prepared. Each false with `error` leaves nothing of its own
// behind. `unremembered` is the line for a commit that failed after the
// publication, which stays: the commit may have happened all the same, and a
// file the bank never gets would lose the cheques it remembers.
struct PayTarget {
  std::function<bool(const std::string& text, std::string& error)> prepare;
  std::function<PayFileStatus(std::string& error)> publish;
  std::function<void()> withdraw;
  std::function<std::string(const std::string& why)> unremembered;
};

PayFileStatus export_to(Connection& c, const PositivePayRequest& request, const PositivePayLayout& layout,
                        PayTarget& target, std::size_t& count, std::string& error) {
  std::string why;
  switch (start_export(c, request.account, request.only_new, why)) {
    case ExportStart::Started: break;
    case ExportStart::NoAccount:
      error = trf("la cuenta bancaria {} no existe", account_name(request.account));
      return PayFileStatus::NoAccount;
    case ExportStart::Busy:
      error = trf("otra exportación de la cuenta {} está en curso; vuelva a intentarlo cuando termine",
                  account_name(request.account));
      return PayFileStatus::Busy;
    case ExportStart::Fault:
      error = trf("no se puede leer el registro de cheques: {}", why);
      return PayFileStatus::Fault;
  }
  auto give_up = [&](PayFileStatus status) {
    if (c.in_transaction()) c.rollback();
    return status;
  };
  std::vector<CHQ_Row> rows;
  std::string text;
  if (!positive_pay_rows(c, request, rows, why)) {
    error = trf("no se puede leer el registro de cheques: {}", why);
    return give_up(PayFileStatus::Fault);
  }
  if (!write_positive_pay(layout, request.account, rows, today(), text, why)) {
    error = trf("el formato de pago positivo no puede contener {}", why);
    return give_up(PayFileStatus::BadLayout);
  }
  if (!target.prepare(text, error)) return give_up(PayFileStatus::Fault);
  if (request.only_new && !note_export(c, rows, new_run_id(), why)) {
    target.withdraw();
    error = trf("no se puede registrar la exportación: {}", why);
    return give_up(PayFileStatus::Fault);
  }
  // The file gets its name, on disk, before the commit remembers its cheques:
  // a stop between the two leaves a file whose cheques the next export with
  // --new holds again, never cheques remembered that no file holds.
  if (const PayFileStatus published = target.publish(error); published != PayFileStatus::Written)
    return give_up(published);
  if (request.only_new && !c.commit()) {
    error = target.unremembered(c.last_error());
    return give_up(PayFileStatus::Fault);
  }
  count = rows.size();
  return PayFileStatus::Written;
}

std::string system_text(int number) { return std::strerror(number); }

// An export is written under the hidden name "." NAME "." RUN-ID ".part" in
// the folder of its file.
constexpr std::string_view kPartEnd = ".part";

std::string part_name(const fs::path& output) {
  return "." + output.filename().string() + "." + new_run_id() + std::string(kPartEnd);
}

// Whether a file of the folder is such a name, which an export killed while
// writing it left behind.
bool export_leftover(const std::string& name) {
  if (!name.starts_with('.') || !name.ends_with(kPartEnd)) return false;
  const std::string_view stem = std::string_view(name).substr(0, name.size() - kPartEnd.size());
  const std::size_t dot = stem.rfind('.');
  return dot != 0 && dot != std::string_view::npos && is_run_id(stem.substr(dot + 1));
}

}  // namespace

PayFileStatus write_positive_pay_file(Connection& c, const PositivePayRequest& request, const PositivePayLayout& layout,
                                      const std::string& output, std::size_t& count, std::string& error) {
  const fs::path path(output);
  const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
  auto exists = [&] {
    error = trf("el archivo {} ya existe: una exportación con --new no lo reemplaza (puede tener una exportación "
                "que el banco aún no recibe); elija otro nombre",
                output);
    return PayFileStatus::Exists;
  };
  std::error_code ec;
  if (request.only_new && fs::symlink_status(path, ec).type() != fs::file_type::not_found) return exists();

  // The exports into the folder share it while they write; one alone there
  // first removes what killed exports left.
  std::optional<FolderClaim> claim;
  if (fs::is_directory(folder, ec)) claim.emplace(folder).remove_leftovers(export_leftover);
  const std::string part = (fs::path(folder) / part_name(path)).string();
  // With --new a name refused when it is taken; else a rename that replaces
  // the file of that name at once.
  WholeFile file(output, {.temporary = part, .unnamed = false, .replace = !request.only_new});
  bool named = false;
  PayTarget target;
  target.prepare = [&](const std::string& text, std::string& why) {
    int e = file.open();
    if (e == 0) e = file.write(text);
    if (e == 0) e = file.finish();
    if (e == 0) return true;
    why = trf("no se pudo escribir {}: {}", part, system_text(e));
    return false;
  };
  target.publish = [&](std::string& why) {
    const int e = file.name();
    if (e != 0 && file.step() != WholeFileStep::FlushFolder) {
      if (e == EEXIST) return exists();
      why = trf("no se pudo escribir {}: {}", output, system_text(e));
      return PayFileStatus::Fault;
    }
    named = true;
    if (e != 0) {
      why = trf("no se pudo escribir {}: {}", output, system_text(e));
      if (request.only_new) target.withdraw();  // nothing is remembered yet
      return PayFileStatus::Fault;
    }
    return PayFileStatus::Written;
  };
  target.withdraw = [&] {
    // Only the file this export made: its temporary name, or the name it got.
    if (named) ::unlink(output.c_str());
    file.discard();
    sync_folder(folder);
  };
  target.unremembered = [&](const std::string& why) {
    return trf("la exportación en {} no quedó registrada ({}): la próxima exportación con --new repite sus cheques",
               output, why);
  };
  return export_to(c, request, layout, target, count, error);
}

PayFileStatus write_positive_pay_stream(Connection& c, const PositivePayRequest& request,
                                        const PositivePayLayout& layout, std::ostream& out, std::size_t& count,
                                        std::string& error) {
  std::string pending;
  PayTarget target;
  target.prepare = [&](const std::string& text, std::string&) { return pending = text, true; };
  target.publish = [&](std::string& why) {
    out.write(pending.data(), std::streamsize(pending.size()));
    out.flush();
    if (out) return PayFileStatus::Written;
    why = tr("no se pudo escribir el archivo de pago positivo");
    return PayFileStatus::Fault;
  };
  target.withdraw = [] {};  // nothing is written before the publication
  target.unremembered = [](const std::string& why) {
    return trf("la exportación no quedó registrada ({}); la próxima con --new repite estos cheques: vuelva a exportar",
               why);
  };
  return export_to(c, request, layout, target, count, error);
}

}  // namespace pgw52::app
