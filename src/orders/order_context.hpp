// What the order cycle works on: the run's working data, the data module, and
// the run's hooks for progress, printing and posting.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/queemail.hpp"
#include "data/working.hpp"
#include "document/check_fields.hpp"
#include "services/data_module.hpp"
#include "services/issued_cheques.hpp"

namespace pgw52 {

struct QMCH2_Record {
  CStr<21> CUENTA;
  CStr<81> NOMCUENTA;
  Real VALOR = 0;
  CStr<3> TIPO;
  Real PORCENTAJE = 0;
};

// The run's side of the order cycle.
class CycleHooks {
 public:
  virtual ~CycleHooks() = default;
  virtual void progress_line(std::string_view text) = 0;  // ?PROGRESS:USERSTRING
  virtual void ACTUALIZAR_PROGRESO() = 0;
  virtual void redraw() = 0;
  virtual bool cancel_requested() = 0;                // the user asked to stop between two orders
  virtual void print_detail() = 0;                    // one detail of the check report
  virtual void tell_user(std::string_view text) = 0;  // a note on the run's console, not a message box
  // Whether the run sends payment notices, so that its orders queue them (QUEEMAIL).
  virtual bool sends_notices() { return true; }
  // The order at CTR:POSICION is done: committed (its detail printed) or not.
  virtual void order_finished(bool /*committed*/) {}
  // A fault of the run's own platform (its pages or output folder) that ends
  // the cycle as a fault of the database does; the cause in UTF-8.
  virtual std::optional<std::string> run_fault() { return std::nullopt; }
};

// The posting routine: 0 = posted.
using PostingRoutine =
    std::function<Byte(std::vector<QCIG_Record>& QCIG, std::vector<QMCH_Record>& QMCH, DTO_Record& DTO)>;

struct OrderContext {
  DataModule& db;
  LOC_Record& LOC;
  DTO_Record& DTO;
  CheckDate& RPT;
  Str<18>& VLRNET;
  Str<100>& LINMNT1;
  Str<100>& LINMNT2;
  std::vector<QCIG_Record>& QCIG;
  std::vector<QMCH_Record>& QMCH;
  std::vector<QMCH1_Record>& QMCH1;
  std::vector<QMCH2_Record>& QMCH2;
  std::vector<QueEmailEntry>& QUEEMAIL;
  CTR_Block& CTR;
  Long& selected;  // number of selected orders
  CycleHooks& hooks;
  IssuedCheques& cheques;  // the register that posting writes and a print-only order reads
  PostingRoutine CONT_CIG;
  // Set by CARGAR_DETALLE: every detail row of the order held its amount as a finite number.
  bool detail_amounts_read = true;
  // Whether the order's notice is still to be made: false for a cheque printed
  // again whose notice already lies in the outbox or was sent.
  bool notice_due = true;
  // Set when what was read ahead for the order is no longer what the database
  // holds: the order was rolled back, nothing logged, to be worked again.
  bool read_again = false;
};

// Appends one line to the run error log (cut or blank-padded to 1500 characters).
void log_error(DataModule& db, std::string_view text);

// The error log line of a statement that the database refused or whose rows
// stopped through a fault: the statement and the database's error text.
std::string sql_error_line(const DataModule& db, std::string_view statement);

}  // namespace pgw52
