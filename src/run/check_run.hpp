// One check run as one object: its members are the run state in the order of
// acquisition, so that C++ releases them in the reverse order on every path.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/queemail.hpp"
#include "data/working.hpp"
#include "document/check_fields.hpp"
#include "orders/order_context.hpp"
#include "platform/file_links.hpp"
#include "platform/page_folder.hpp"
#include "platform/preview.hpp"
#include "platform/report/pdf_page_pool.hpp"
#include "platform/report/report_engine.hpp"
#include "platform/textfile.hpp"
#include "cheques/register_writer.hpp"
#include "run/destination_output.hpp"
#include "run/output_finishing.hpp"
#include "run/pgw52.hpp"
#include "run/progress.hpp"
#include "run/run_field_binding.hpp"
#include "run/run_outcome.hpp"

namespace pgw52 {

// The e-mail values of the payment notices.
struct EmailValues {
  Byte automatic = 0;
  CStr<255> sender;
  CStr<255> subject;
  CStr<1000> recipients;
  Str<255> attachment;
  EmailValues() {
    sender.clear();
    subject.clear();
    recipients.clear();
    attachment.clear();
  }
};

struct QFCT_Record {
  CStr<41> CNSFCT_CIG;
  CStr<41> CNSFCT;
  CStr<17> N_FACTURA;
  CStr<21> IDTERCERO;
  Real VR_TOTAL = 0;
  Real ACUM_PAG = 0;
};

class CheckRun final : private CycleHooks, private ReportPages {
 public:
  CheckRun(DataModule& db, RunPlatform& platform);
  ~CheckRun() override;
  CheckRun(const CheckRun&) = delete;
  CheckRun& operator=(const CheckRun&) = delete;

  // The run from access check to exit; GlobalResponse holds the outcome.
  void run();
  // What the run came to, for its exit status and summary.
  // The outcome handed over once the run is over (not copied: it holds every order).
  RunOutcome take_outcome() { return std::move(outcome_); }

 private:
  struct ExitPoint {};  // where every exit of the run resumes
  [[noreturn]] void TERMINAR_CORRIDA();
  void steps();
  void open_files();
  void check_destination();
  void prepare_report();
  // KVT:TMPFILE as the file system names it (the user's UTF-8 name).
  std::string output_base() const;
  void say(std::string_view utf8);  // a note on the run's console
  OrderContext order_context();
  void finish_output();
  // The finishing of the pages into `base`, the output base named as the file system does.
  FinishingContext finishing(std::string_view base, std::function<void()> enviar_avisos);
  // The page copies of the pages finished so far, a pass at most a second
  // apart, so that their checks count as printed while the run goes on.
  void copy_finished_pages();
  // An "Email" run claims its outbox before the first order, settling what a
  // killed run left there when it is alone.
  void claim_outbox();
  // The output folder, claimed the same way: alone there, the run removes
  // the unfinished files (".part") that a killed run of the same output base left.
  void claim_output_folder();
  // The outcome of the run's orders (check_run_outcome.cpp).
  void begin_outcome();
  void error_log_line(const RRU_Record& line);
  void notice_done(const QueEmailEntry& entry, const NoticeResult& result);
  void output_file(const std::string& name_utf8);
  void output_fault(const std::string& why_utf8);
  void page_fault(const std::string& why_utf8);
  void settle_outcome();
  // The pages of the payment notices (check_run_notices.cpp).
  void notice_page(OrderOutcome& order);
  void notice_pages_drawn(bool wait);
  void notice_page_failed(OrderOutcome& order, const std::string& error);

  // CycleHooks
  void progress_line(std::string_view text) override;
  void ACTUALIZAR_PROGRESO() override;
  void redraw() override;
  bool cancel_requested() override;
  void print_detail() override;
  void tell_user(std::string_view text) override;
  bool sends_notices() override;
  void order_finished(bool committed) override;
  std::optional<std::string> run_fault() override { return outcome_.fault; }
  // ReportPages
  void end_page() override;
  std::string pages_pdf() override;
  void close() override;
  PageCalibration print_calibration();
  bool pages_may_be_drawn() const;

  DataModule& db_;
  RunPlatform& platform_;

  // Run state, in the order of acquisition.
  RunOutcome outcome_;
  Long respuesta_ = 0;  // run response
  Long abiertos_ = 0;   // opened-files flag
  CheckDate RPT;
  std::vector<QCIG_Record> QCIG;
  std::vector<QMCH_Record> QMCH;
  QMCH_Record QMCH_BUFFER;
  std::vector<QMCH1_Record> QMCH1;
  std::vector<QMCH2_Record> QMCH2;
  DTO_Record DTO;
  std::vector<QFCT_Record> QFCT;
  LOC_Record LOC;
  Str<18> VLRNET;
  Str<100> LINMNT1;
  Str<100> LINMNT2;
  std::vector<QueEmailEntry> QUEEMAIL;
  QueEmailEntry QUEEMAIL_BUFFER;
  EmailValues email_;
  RegisterWriter register_;  // the outputs of the run's checks and notices, into the cheque register
  PRG PRG_;
  ProgressWindow progress_;
  RunFieldBinding fields_;
  PageFolder page_folder_;  // the report's page files, removed with the run
  ReportEngine report_;
  PdfPagePool notice_pdfs_;  // the notices' metafiles and PDFs, written while the orders go on
  std::vector<std::string> PREVIEWQUEUE;
  PrintPreviewClass preview_;
  Byte imprimir_ = 1;  // print decision
  CTR_Block CTR;
  Destination destination_;                    // KVT:DESTINO, read once after the device choice
  ChequeRegister cheques_{db_, destination_};  // the register that posting writes
  std::unique_ptr<DestinationOutput> output_ = make_output(Destination());  // what that destination does with the pages
  Long seleccionadas_ = 0;                                                  // number of selected orders
  TextFile ASC4;               // the text file of the "Archivo" destination
  FinishingResult delivered_;  // what became of the pages
  // Where that lives while a pass or the finishing holds it: what names the
  // next page after its copy.
  const FinishingResult* copies_now_ = &delivered_;
  std::chrono::steady_clock::time_point last_copy_pass_ = std::chrono::steady_clock::now();
  std::string page_error_;  // why a page could not be written
  std::optional<CancelOnInterrupt> interrupt_;
  std::unique_ptr<FolderClaim> output_claim_;  // the folder of the output base, for as long as the run lives
  std::unique_ptr<FolderClaim> outbox_claim_;  // the outbox of an "Email" run, for as long as it lives
  std::vector<std::filesystem::path> staged_;  // hidden second names of the filed notices of a batch
};

}  // namespace pgw52
