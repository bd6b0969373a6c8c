// One check run as one object: its members are the run state in the order of
// acquisition, so that C++ releases them in the reverse order on every path.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/queemail.hpp"
#include "data/working.hpp"
#include "document/check_fields.hpp"
#include "orders/order_context.hpp"
#include "platform/preview.hpp"
#include "platform/report/report_engine.hpp"
#include "platform/textfile.hpp"
#include "register/register_writer.hpp"
#include "run/output_finishing.hpp"
#include "run/pgw52.hpp"
#include "run/progress.hpp"
#include "run/run_field_binding.hpp"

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

 private:
  struct ExitPoint {};  // where every exit of the run resumes
  [[noreturn]] void TERMINAR_CORRIDA();
  void steps();
  void open_files();
  void prepare_report();
  OrderContext order_context();
  void finish_output();

  // CycleHooks
  void progress_line(std::string_view text) override;
  void ACTUALIZAR_PROGRESO() override;
  void redraw() override;
  bool cancel_requested() override;
  void print_detail() override;
  void tell_user(std::string_view text) override;
  bool sends_notices() override;
  // ReportPages
  void end_page() override { report_.end_page(); }
  std::string pages_pdf() override;
  void close() override { report_.close(); }

  DataModule& db_;
  RunPlatform& platform_;

  // Run state, in the order of acquisition.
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
  ReportEngine report_;
  std::vector<std::string> PREVIEWQUEUE;
  PrintPreviewClass preview_;
  Byte imprimir_ = 1;  // print decision
  CTR_Block CTR;
  Long seleccionadas_ = 0;  // number of selected orders
  TextFile ASC4;            // the text file of the "Archivo" destination
  std::optional<CancelOnInterrupt> interrupt_;
};

}  // namespace pgw52
