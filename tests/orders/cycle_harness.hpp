// The order cycle over a real database, with the run's side recorded: the
// progress lines shown and a copy of every detail printed.
#pragma once

#include <string>
#include <vector>

#include "cheques/cheque_register.hpp"
#include "orders/generar_cheques.hpp"
#include "services/cont_cig.hpp"
#include "support/test_database.hpp"

namespace pgw52::test {

struct PrintedDetail {
  LOC_Record LOC;
  CheckDate RPT;
  std::string VLRNET, LINMNT1, LINMNT2, NIT, CTA_BCO, USUARIO, GRUPO;
};

class CycleHarness : public CycleHooks {
 public:
  explicit CycleHarness(const TestDatabase& db);

  // Runs the cycle once over the selection ("N:OP-1" = individual order, "G:X" = global order).
  void run(const std::vector<std::string>& selection, bool posting);
  std::vector<std::string> error_log() const;  // the RRU lines in the order written

  void progress_line(std::string_view text) override { progress.emplace_back(text); }
  void ACTUALIZAR_PROGRESO() override { ++progress_updates; }
  void redraw() override {}
  bool cancel_requested() override { return cancel_after >= 0 && int(printed.size()) >= cancel_after; }
  void print_detail() override;
  void tell_user(std::string_view text) override { notes.emplace_back(text); }

  const TestDatabase& database;
  std::unique_ptr<DataModule> db;
  LOC_Record LOC;
  DTO_Record DTO;
  CheckDate RPT;
  Str<18> VLRNET;
  Str<100> LINMNT1, LINMNT2;
  std::vector<QCIG_Record> QCIG;
  std::vector<QMCH_Record> QMCH;
  std::vector<QMCH1_Record> QMCH1;
  std::vector<QMCH2_Record> QMCH2;
  std::vector<QueEmailEntry> QUEEMAIL;
  CTR_Block CTR;
  Long selected = 0;
  std::vector<DTO_Record> posted_dto;  // DTO as the posting routine received it
  std::vector<std::string> progress;
  int progress_updates = 0;
  std::vector<PrintedDetail> printed;
  std::vector<std::string> notes;
  int cancel_after = -1;
};

}  // namespace pgw52::test
