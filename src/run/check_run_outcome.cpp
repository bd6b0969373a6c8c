// The outcome of a check run, kept as the run goes: every selected order from
// "not reached" to committed or failed, the pages and notices of the
// committed orders, the output files, and the faults of the platform.
#include <filesystem>

#include "data/cp1252.hpp"
#include "data/run_id.hpp"
#include "platform/messages.hpp"
#include "platform/mail/outbox.hpp"
#include "run/check_run.hpp"

namespace pgw52 {
namespace {

bool same_order(const RRU_Record& line, const QGCIG_Record& entry) {
  return line.CNS.clipped() == entry.CNS.clipped() && line.TIPO.clipped() == entry.TIPO.clipped();
}

}  // namespace

void CheckRun::begin_outcome() {
  outcome_.id = new_run_id();
  outcome_.started = iso_timestamp_now();
  outcome_.user = to_utf8(db_.KVT.USUARIO.clipped());
  outcome_.identity = db_.identity();
  outcome_.company = to_utf8(db_.GLO.CIAUSR.clipped());
  outcome_.mode = same_text(clip(db_.GLO.STRING99.view()).substr(0, 1), "0") ? "post" : "print";
  outcome_.issues_checks = outcome_.mode == "post" || platform_.reissue;
  outcome_.database = db_.connection().backend() == Backend::PostgreSQL ? "postgresql" : "sqlite";
  outcome_.orders.reserve(db_.GLO.QGCIG.size());
  for (const QGCIG_Record& q : db_.GLO.QGCIG) {
    OrderOutcome o;
    o.kind = to_utf8(q.TIPO.clipped());
    o.cns = to_utf8(q.CNS.clipped());
    outcome_.orders.push_back(std::move(o));
  }
  // Every line of the run error log names this run, its user, the identity
  // that acted as that user and the order it is about.
  db_.RRU.CORRIDA = outcome_.id;
  db_.RRU.USUARIO = db_.KVT.USUARIO.view();
  db_.RRU.IDENTIDAD = to_cp1252(outcome_.identity);
  db_.RRU.TIPO.clear();
  db_.RRU.CNS.clear();
  db_.on_error_log_line = [this](const RRU_Record& line) { error_log_line(line); };
}

void CheckRun::error_log_line(const RRU_Record& line) {
  const std::size_t pos = std::size_t(CTR.POSICION);
  if (line.CNS.blank() || pos < 1 || pos > outcome_.orders.size() || !same_order(line, db_.GLO.QGCIG_ENTRY)) return;
  std::string& log = outcome_.orders[pos - 1].log;
  if (!log.empty()) log += "\n";
  log += to_utf8(line.MENSAJE.clipped());
}

void CheckRun::order_finished(bool committed) {
  notice_pages_drawn(false);  // a notice page that failed stops the cycle before the next order
  OrderOutcome& o = outcome_.orders.at(std::size_t(CTR.POSICION) - 1);
  if (const auto& fault = db_.platform_fault()) outcome_.record_fault(*fault);
  o.committed = committed;
  if (!committed) {
    o.state = OrderState::Failed;
    o.reason = o.log;
    return;
  }
  if (o.state != OrderState::Failed) o.state = OrderState::Printed;  // printing may have failed already
  o.voucher = to_utf8(LOC.N_CBTE.clipped());
  o.cheque = to_utf8(LOC.N_CHEQUE.clipped());
  o.bank = to_utf8(DTO.BANCO.clipped());
  o.branch = to_utf8(DTO.SUCURSAL.clipped());
  o.account = to_utf8(DTO.CTA_BCO.clipped());
  o.amount = LOC.NETO;
}

void CheckRun::notice_done(const QueEmailEntry& entry, const NoticeResult& result) {
  if (entry.NRO < 1 || std::size_t(entry.NRO) > outcome_.orders.size()) return;
  OrderOutcome& o = outcome_.orders[std::size_t(entry.NRO) - 1];
  if (!result.file.empty() && result.status != NoticeStatus::NotStored) {
    o.notice = outcome_.add_file(result.file.string());
    // A notice that waits or failed has its reason beside it.
    std::error_code ec;
    if (const auto why = reason_path(result.file); std::filesystem::exists(why, ec)) outcome_.add_file(why.string());
  }
  // A notice kept in the outbox for a later send has reached its destination.
  switch (result.status) {
    case NoticeStatus::Sent:
    case NoticeStatus::Queued:
    case NoticeStatus::Pending: break;
    case NoticeStatus::Refused:
    case NoticeStatus::Invalid:
    case NoticeStatus::NotStored:
      RunOutcome::output_failed(o, trf("Aviso de pago no enviado: {}", result.reason));
      break;
  }
}

// Names of the run's output files are the user's (UTF-8), as the file system knows them.
void CheckRun::output_file(const std::string& name) { outcome_.add_file(name); }

void CheckRun::output_fault(const std::string& why) { outcome_.record_fault(why); }

void CheckRun::page_fault(const std::string& why) {
  if (page_error_.empty()) page_error_ = why;
  output_fault(why);
}

// After the finishing: a committed order's check has landed when its page was
// written and copied where the destination keeps copies (printing asked for
// must not have failed), or, where the check reaches paper only through the
// printer, when the printer or its print file took the pages.
void CheckRun::settle_outcome() {
  const FinishingResult& d = delivered_;
  std::vector<std::uint32_t> copy_files(d.copies.size());  // each copy's place in the file list
  for (std::size_t i = 0; i < d.copies.size(); ++i)
    if (!d.copies[i].empty()) copy_files[i] = outcome_.add_file(d.copies[i]);
  if (!d.list.empty()) output_file(d.list);
  if (d.printed && platform_.printer.print_to_file()) output_file(platform_.printer.print_file());
  const bool copies = destination_.keeps_page_copies();
  const std::size_t finished = report_.finished_pages();
  for (OrderOutcome& o : outcome_.orders) {
    if (!o.committed) continue;
    if (o.page == 0 || o.page > finished) {
      RunOutcome::output_failed(o, page_error_.empty() ? tr("Pagina no escrita") : page_error_);
      o.page = 0;
      continue;
    }
    if (copies && o.page <= d.copies.size()) {
      if (d.copies[o.page - 1].empty()) {
        RunOutcome::output_failed(o, d.copy_errors[o.page - 1]);
        output_fault(d.copy_errors[o.page - 1]);
      } else {
        o.page_copy = copy_files[o.page - 1];
      }
    }
    if (copies && !d.list_error.empty()) {
      RunOutcome::output_failed(o, d.list_error);
      output_fault(d.list_error);
    }
    if (copies) {
      if (!d.print_error.empty()) RunOutcome::output_failed(o, d.print_error);
    } else if (!d.printed && o.state != OrderState::Failed) {
      // Its check reaches paper only through the printer, and the printer did not get it.
      o.state = OrderState::NotPrinted;
      o.print_failed = imprimir_ != 0;
      o.reason = !d.print_error.empty() ? d.print_error
                 : o.print_failed       ? std::string(tr("No se pudo imprimir: las páginas no se pudieron preparar"))
                                        : std::string(tr("la vista previa respondió no"));
    }
  }
}

}  // namespace pgw52
