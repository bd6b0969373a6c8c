/*
 * Runs the order cycle of GENERAR_CHEQUES on a test database and keeps its results for a test to
 * inspect. The constructor clears the shared records, run() queues the selected orders and passes
 * the harness itself into the cycle, and printed and posted_dto collect what comes out, growing
 * across runs.
 */
#include "orders/cycle_harness.hpp"

namespace pgw52::test {

CycleHarness::CycleHarness(const TestDatabase& d) : database(d), db(d.module()) {
  LOC.clear();
  clear_record(DTO_Desc, &DTO);
  RPT.ANOPAG.clear();
  RPT.MESPAG.clear();
  RPT.DIAPAG.clear();
  VLRNET.clear();
  LINMNT1.clear();
  LINMNT2.clear();
  db->GLO.CIAUSR = "EMP01";
  db->KVT.USUARIO = "tesorero";
}

void CycleHarness::run(const std::vector<std::string>& selection, bool posting) {
  db->GLO.QGCIG.clear();
  for (const std::string& s : selection) {
    // "N:OP-0002" gives TIPO "N" and CNS "OP-0002"; without a colon, npos + 1 wraps to 0 and both
    // take the whole string.
    QGCIG_Record q;
    const auto colon = s.find(':');
    q.TIPO = s.substr(0, colon);
    q.CNS = s.substr(colon + 1);
    db->GLO.QGCIG.push_back(q);
  }
  selected = Long(selection.size());
  LOC.IMPRIME = posting ? "0" : "1";
  const Destination destination = Destination::parse(db->KVT.DESTINO.view());
  ChequeRegister cheques(*db, destination);
  OrderContext ctx{*db,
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
                   selected,
                   *this,
                   cheques,
                   [this, &cheques](std::vector<QCIG_Record>& q, std::vector<QMCH_Record>& m, DTO_Record& d) {
                     // Recorded before CONT_CIG gets the record by reference, so the entry shows
                     // its input and stays even if posting fails.
                     posted_dto.push_back(d);
                     return CONT_CIG(*db, cheques, q, m, d);
                   }};
  GENERAR_CHEQUES(ctx);
}

void CycleHarness::print_detail() {
  PrintedDetail p{LOC,
                  RPT,
                  VLRNET.str(),
                  LINMNT1.str(),
                  LINMNT2.str(),
                  db->PRO.NIT.str(),
                  db->CIGD.CTA_BCO.str(),
                  db->CIG.USUARIO.str(),
                  db->CIG.GRUPO.str()};
  printed.push_back(p);
}

std::vector<std::string> CycleHarness::error_log() const {
  auto c = database.connect();
  // Sorted by ID because tests compare the whole list, order and repeats included.
  auto st = c->prepare("SELECT MENSAJE FROM RRU ORDER BY ID");
  std::vector<std::string> lines;
  while (st->step() == Step::Row) lines.push_back(st->column_text(0));
  return lines;
}

}  // namespace pgw52::test
