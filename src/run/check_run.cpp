#include "run/check_run.hpp"

#include <iostream>

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "document/check_report_layout.hpp"
#include "orders/generar_cheques.hpp"
#include "run/destination_check.hpp"
#include "run/enviar_avisos.hpp"
#include "services/cont_cig.hpp"
#include "services/leervsv.hpp"
#include "services/o_getdev.hpp"
#include "services/o_verifi.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

// Files whose relation managers the run opens, in this order, and closes at exit.
constexpr File kRelations[] = {File::CBT, File::CUI,  File::BCO,  File::CIG,  File::IPF, File::GCSP,
                               File::TDR, File::WDUM, File::WQBS, File::CIGT, File::RRU};
// The exit path closes exactly what was opened, in its own order.
constexpr File kClosing[] = {File::BCO,  File::CIG,  File::IPF, File::GCSP, File::TDR, File::WDUM,
                             File::WQBS, File::CIGT, File::RRU, File::CBT,  File::CUI};
// Files whose file managers are made ready, in this order.
constexpr File kFileManagers[] = {File::MBC, File::MBCD, File::FCTI, File::CUE, File::FPF,  File::CIGD, File::CIGH,
                                  File::PRO, File::FCT,  File::EPR,  File::BCT, File::BCU,  File::MCH,  File::MCP,
                                  File::SAC, File::CBTN, File::TRC,  File::CUZ, File::CIGN, File::GCSS};

}  // namespace

CheckRun::CheckRun(DataModule& db, RunPlatform& platform)
    : db_(db),
      platform_(platform),
      register_(db, [this](std::string_view text) { tell_user(text); }),
      progress_(ProgressWindow::on_terminal()),
      fields_(ReportFields{db, LOC, RPT, VLRNET, LINMNT1, LINMNT2}),
      page_folder_(platform.page_folder),
      report_(check_report_layout(), fields_, page_folder_.path()),
      preview_(PreviewIo::from_terminal()) {
  RPT.ANOPAG.clear();
  RPT.MESPAG.clear();
  RPT.DIAPAG.clear();
  clear_record(MCH_Desc, &QMCH_BUFFER);
  clear_record(DTO_Desc, &DTO);
  LOC.clear();
  VLRNET.clear();
  LINMNT1.clear();
  LINMNT2.clear();
  QUEEMAIL_BUFFER.EMAIL.clear();
  QUEEMAIL_BUFFER.NRO = 0;
  QUEEMAIL_BUFFER.IDTERCERO.clear();
  QUEEMAIL_BUFFER.COMPROBANTE.clear();
  preview_.set_preset_answer(platform.print_answer);
  if (platform.progress_window) progress_.show_on(platform.progress_window);
  if (platform.preview_window)
    preview_.show_on(platform.preview_window, [this](std::size_t number, double dpi) {
      return report_.page_image(number, dpi, print_calibration());
    });
  begin_outcome();
}

CheckRun::~CheckRun() { db_.on_error_log_line = nullptr; }

void CheckRun::run() {
  try {
    steps();
  } catch (const ExitPoint&) {
  } catch (const std::exception& e) {
    notice_pages_drawn(true);
    // Nothing the run expects: a fault of the platform, told as it is.
    outcome_.record_fault(e.what());
    tell_user(to_cp1252(e.what()));
    try {
      TERMINAR_CORRIDA();
    } catch (const ExitPoint&) {
    }
  }
  if (const auto& fault = db_.platform_fault()) outcome_.record_fault(*fault);
  outcome_.completed = db_.GLO.GlobalResponse == 1;
  outcome_.ended = iso_timestamp_now();
}

void CheckRun::TERMINAR_CORRIDA() {
  if (abiertos_ != 0)
    for (File f : kClosing) db_.close_relation(f);
  db_.GLO.GlobalResponse = Byte(respuesta_ != 0 ? respuesta_ : 2);
  throw ExitPoint{};
}

void CheckRun::open_files() {
  for (File f : kRelations) db_.open_relation(f);
  for (File f : kFileManagers) db_.make_ready(f);
  abiertos_ = 1;
}

void CheckRun::steps() {
  KVT_Settings& KVT = db_.KVT;
  GLO_Globals& GLO = db_.GLO;
  GLO.CORRIDA = outcome_.id;  // the run id of its error log lines, its summary and the register
  KVT.PROCESO = "PGW52";
  if (O_VERIFI(db_, platform_.ui, KVT.USUARIO.view(), KVT.APLICACION.view(), "PGW52") == 0) TERMINAR_CORRIDA();
  GLO.GlobalRequest = 0;
  GLO.GlobalResponse = 0;
  open_files();
  KVT.PROCESO = "PGW52";
  GLO.FECHA = today();
  GLO.HORA = time_of_day();
  O_GETDEV(db_, platform_.ui, platform_.destination);
  destination_ = Destination::parse(KVT.DESTINO.view());
  output_ = make_output(destination_);
  outcome_.destination = to_utf8(destination_.word());
  if (KVT.PROCESO.blank()) TERMINAR_CORRIDA();
  if (const auto former = output_->prepare_printer(platform_.printer, KVT.GENPRINT.view(), output_base(), KVT.NCOPIAS))
    KVT.SAVPRINTER = *former;
  iniciar_progreso(PRG_);
  seleccionadas_ = 0;
  const std::string_view string99 = clip(GLO.STRING99.view());
  LOC.IMPRIME = string99.empty() ? std::string_view(" ") : string99.substr(0, 1);
  seleccionadas_ = Long(GLO.QGCIG.size());
  if (seleccionadas_ == 0) {
    platform_.ui.message(tr("No existen Comprobantes para Generar"), "Revise", 2);
    TERMINAR_CORRIDA();
  }
  if (GLO.GlobalResponse != 1) TERMINAR_CORRIDA();
  check_destination();
  claim_output_folder();
  claim_outbox();
  progress_.open();
  textos_iniciales(PRG_, progress_);
  const RunFile run_file = output_->open_run_file(ASC4, output_base());
  if (run_file == RunFile::Opened) output_file(ASC4.name());
  if (run_file == RunFile::Failed)  // the output folder cannot be written: no order is posted
    output_fault(trf("No se pudo crear el archivo {}: {}", ASC4.name(), ASC4.last_error()));
  prepare_report();
  clear_cancel();
  // From here to the teardown Ctrl-C is the Cancel button: the cycle stops
  // between two orders, and a later Ctrl-C must not cut the output finishing short.
  interrupt_.emplace();
  OrderContext ctx = order_context();
  GENERAR_CHEQUES(ctx);
  notice_pages_drawn(true);
  respuesta_ = 1;
  finish_output();
  TERMINAR_CORRIDA();
}

// Before the first order: a destination that cannot take the output ends the
// run with its reason, and nothing is posted. A printer is asked for only
// where pages may really be printed; where the checks reach paper only through
// the printer and nobody can answer the preview, the run says before its first
// order that the checks it issues will stay pending.
void CheckRun::check_destination() {
  const bool person = preview_.shows_pages();
  const DestinationNeeds needs{destination_,
                               output_base(),
                               page_folder_.path(),
                               page_folder_.error(),
                               pages_may_be_printed(destination_, preview_.preset_answer(), person),
                               platform_.printer,
                               platform_.mail ? &platform_.mail->settings() : nullptr};
  const std::string problem = destination_problem(needs);
  if (!problem.empty()) {
    say(trf("Corrida detenida antes de la primera orden: {}", problem));
    outcome_.record_fault(trf("Corrida detenida antes de la primera orden: {}", problem));
    TERMINAR_CORRIDA();
  }
  const bool copies = destination_.keeps_page_copies();
  if (!destination_.known())
    say(trf("destino '{}': las páginas van a la impresora por la vista previa", to_utf8(destination_.word())));
  if (copies && person && !preview_.preset_answer())
    preview_.offer_printing_when([this] { return printing_problem(platform_.printer); });
  if (!copies && outcome_.issues_checks && !person && !platform_.print_answer_given)
    say(tr("sin terminal ni --print nada va a la impresora: los cheques de esta corrida quedan pendientes; "
           "imprímalos después con pgw52 reprint --pending (o indique --print yes)"));
}

void CheckRun::claim_output_folder() {
  const fs::path base(output_base());
  const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
  output_claim_ = std::make_unique<FolderClaim>(folder.string());
  const std::string prefix = base.filename().string();
  output_claim_->remove_leftovers(
      [&](const std::string& name) { return name.starts_with(prefix) && name.ends_with(".part"); });
}

void CheckRun::claim_outbox() {
  if (!destination_.sends_notices() || !platform_.mail) return;
  std::string error;
  outbox_claim_ = pgw52::claim_outbox(&db_.connection(), platform_.mail->settings().outbox, error);
  if (!error.empty()) say(trf("no se pudieron asentar los avisos de una corrida interrumpida: {}", error));
  platform_.mail->keep_staged(true);
}

std::string CheckRun::output_base() const { return to_utf8(db_.KVT.TMPFILE.clipped()); }

void CheckRun::prepare_report() {
  const KVT_Settings& KVT = db_.KVT;
  try {
    report_.keep_pages_for_drawing(pages_may_be_drawn());
    report_.open();
    if (KVT.SLCFONT != 0) report_.set_font_all(KVT.TYPEFACE.clipped(), KVT.FONTSIZE, KVT.FONTCOLOR, KVT.FONTSTYLE);
    if (KVT.LANDSCAPE != 0) report_.set_landscape();
    report_.attach(PREVIEWQUEUE);
    // A page of a destination that keeps copies is written once, under its copy's name.
    if (destination_.keeps_page_copies())
      report_.name_pages(
          [this](std::size_t number) { return nombre_copia_siguiente(output_base(), *copies_now_, number - 1); });
  } catch (const std::exception& e) {
    // A report that cannot be written is a fault of the platform, not of an order.
    outcome_.record_fault(trf("No se puede generar el reporte: {}", e.what()));
    platform_.ui.message(to_cp1252(e.what()), tr("No se puede generar el reporte"), 1);
    TERMINAR_CORRIDA();
  }
}

OrderContext CheckRun::order_context() {
  return OrderContext{db_,
                      LOC,
                      DTO,
                      RPT,
                      VLRNET,
                      LINMNT1,
                      LINMNT2,
                      QCIG,
                      QMCH,
                      QMCH1,
                      QMCH2,
                      QUEEMAIL,
                      CTR,
                      seleccionadas_,
                      *this,
                      cheques_,
                      [this](std::vector<QCIG_Record>& q, std::vector<QMCH_Record>& m, DTO_Record& d) {
                        return CONT_CIG(db_, cheques_, q, m, d);
                      }};
}

FinishingContext CheckRun::finishing(std::string_view base, std::function<void()> enviar_avisos) {
  FinishingContext ctx{*output_,
                       base,
                       PREVIEWQUEUE,
                       *this,
                       preview_,
                       platform_.printer,
                       ASC4,
                       std::move(enviar_avisos),
                       [this](std::string_view text) { say(text); }};
  ctx.pages_output = [this](const std::vector<std::size_t>& pages) { register_.pages_output(pages); };
  return ctx;
}

void CheckRun::copy_finished_pages() {
  if (!destination_.keeps_page_copies()) return;
  if (PREVIEWQUEUE.size() <= delivered_.copied_entries) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_copy_pass_ < std::chrono::seconds(1)) return;
  last_copy_pass_ = now;
  const std::string base = output_base();
  FinishingContext ctx = finishing(base, {});
  ctx.result = std::move(delivered_);
  copies_now_ = &ctx.result;
  output_->pages_finished(ctx);
  delivered_ = std::move(ctx.result);
  copies_now_ = &delivered_;
}

void CheckRun::finish_output() {
  const std::string base = output_base();
  const std::string tmpfile(db_.KVT.TMPFILE.clipped());
  FinishingContext ctx = finishing(base, [this, &tmpfile] {
    AvisosContext avisos;
    avisos.LEERVSV = [this](std::string_view n, Byte f, std::string_view d, std::string_view t, std::string_view v) {
      return LEERVSV(db_, n, f, d, t, v);
    };
    avisos.message = [this](std::string_view text, std::string_view caption, int icon) {
      platform_.ui.message(text, caption, icon);
    };
    avisos.company = db_.GLO.CIAUSR.str();
    avisos.tmpfile = tmpfile;
    avisos.proceso = std::string(db_.KVT.PROCESO.view());
    avisos.mail = platform_.mail;
    avisos.tell_user = [this](std::string_view text) { tell_user(text); };
    avisos.notice_done = [this](const QueEmailEntry& e, const NoticeResult& r) {
      notice_done(e, r);
      register_.notice_made(e.NRO, r);
      if (!r.staged.empty()) staged_.push_back(r.staged);
    };
    // The register names each message before it is filed, and knows where it
    // lies once the batch is: a run killed in between is settled by the next.
    avisos.notice_staged = [this](const QueEmailEntry& e, const fs::path& staged) {
      register_.notice_staged(e.NRO, staged);
    };
    avisos.batch_staged = [this] { register_.flush_staged(); };
    avisos.batch_filed = [this] {
      // The batch's messages lie under their numbered names on disk before
      // the register or the summary counts them; if not, their hidden names
      // stay for the next run to settle.
      if (std::string error; platform_.mail && !platform_.mail->flush_filed(error)) {
        const std::string why = trf("Los avisos de pago no quedaron guardados en disco: {}", error);
        say(why);
        output_fault(why);
        staged_.clear();
        return;
      }
      if (register_.flush())
        for (const fs::path& staged : staged_) {
          std::error_code ec;
          fs::remove(staged, ec);
        }
      staged_.clear();
    };
    ENVIAR_AVISOS(QUEEMAIL, avisos);
    register_.flush();
  });
  ctx.result = std::move(delivered_);
  copies_now_ = &ctx.result;
  imprimir_ = FINALIZAR_SALIDA(ctx);
  delivered_ = std::move(ctx.result);
  copies_now_ = &delivered_;
  settle_outcome();
}

// The pages are drawn again (the PDF of the whole run, the preview window's
// images) only for the eyes of the user and for the printer: a preview that
// shows nothing, with the answer "do not print", needs neither. Known before
// the first order: the preview's window, its terminal and its preset answer
// are the run's from the start.
bool CheckRun::pages_may_be_drawn() const { return preview_.shows_pages() || preview_.preset_answer(); }

// A run whose orders all failed has no page: nothing to preview or print.
std::string CheckRun::pages_pdf() {
  if (report_.finished_pages() == 0) return {};
  if (!pages_may_be_drawn()) return {};
  try {
    return report_.pages_pdf(print_calibration());
  } catch (const std::exception& e) {
    say(trf("No se pudo preparar el PDF de las paginas: {}", e.what()));
    return {};
  }
}

// The PDF of the run goes to one printer (for "Disco" KVT:GENPRINT, else the
// current one), and is drawn as that printer's calibration says, preview
// included; the page copies and the notices' pages stay as designed.
PageCalibration CheckRun::print_calibration() {
  if (platform_.calibrations.empty()) return {};
  return platform_.calibrations.of(output_->printer_name(platform_.printer, db_.KVT.GENPRINT.view()));
}

void CheckRun::progress_line(std::string_view text) { progress_.set_text(PROGRESS::USERSTRING, text); }
void CheckRun::ACTUALIZAR_PROGRESO() { ::pgw52::ACTUALIZAR_PROGRESO(PRG_, progress_); }
void CheckRun::redraw() { progress_.redraw(); }
bool CheckRun::cancel_requested() { return ::pgw52::cancel_requested() || progress_.cancel_pressed(); }

void CheckRun::print_detail() {
  OrderOutcome& order = outcome_.orders.at(std::size_t(CTR.POSICION) - 1);
  order.committed = true;
  try {
    report_.print_detail();
  } catch (const std::exception& e) {
    // The order is committed: its check can be printed again by a print-only run.
    // Pages that cannot be written stop the run: no more orders are posted.
    const std::string why = "ERROR AL IMPRIMIR ORDEN " + db_.GLO.QGCIG_ENTRY.CNS.str() + ": " + to_cp1252(e.what());
    log_error(db_, why);
    say(trf("No se pudo imprimir la orden {}: {}", to_utf8(db_.GLO.QGCIG_ENTRY.CNS.str()), e.what()));
    RunOutcome::output_failed(order, to_utf8(why));
    page_fault(to_utf8(why));
    return;
  }
  order.page = report_.finished_pages() + 1;  // the page being filled holds the detail
  register_.placed(CTR.POSICION, order.page, DTO.BANCO.view(), DTO.SUCURSAL.view(), DTO.CTA_BCO.view(),
                   LOC.N_CHEQUE.view());
  if (destination_.sends_notices()) notice_page(order);
  copy_finished_pages();
}

// The last page is finished in the output finishing; if it cannot be
// written, the checks on it do not reach their destination.
void CheckRun::end_page() {
  try {
    report_.end_page();
  } catch (const std::exception& e) {
    tell_user(trf("No se pudo escribir la pagina: {}", e.what()));
    page_fault(trf("No se pudo escribir la pagina: {}", e.what()));
  }
}

void CheckRun::close() {
  try {
    report_.close();
  } catch (const std::exception& e) {
    page_fault(trf("No se pudo escribir la pagina: {}", e.what()));
  }
}

// Only an "Email" run sends the notices its orders queue.
bool CheckRun::sends_notices() { return destination_.sends_notices(); }

void CheckRun::tell_user(std::string_view text) { say(to_utf8(text)); }
void CheckRun::say(std::string_view utf8) {
  std::cerr << "pgw52: " << utf8 << "\n";
  if (platform_.observer) platform_.observer->note(utf8);
}

RunOutcome PGW52(DataModule& db, RunPlatform& platform) {
  CheckRun run(db, platform);
  run.run();
  return run.take_outcome();
}

}  // namespace pgw52
