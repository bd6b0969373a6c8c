// The database work of one order of the check run, with nothing else: the
// key fetches (order, supplier, supplier's bank, per detail line its payment
// form, bank, branch and invoice, the paying bank, per voucher line its
// ledger account), the statements of the order's detail lines and of its
// movements with all their rows, and one transaction. A posting order also
// marks the order posted, takes the next voucher and cheque numbers, writes
// one movement per detail line and the bank's credit, stores the numbers
// on the order and its detail lines and registers the cheque, in one durable commit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "floor_database.hpp"

namespace pgw52::bench {

class FloorOrder {
 public:
  FloorOrder(FloorDatabase& db, bool posting);
  ~FloorOrder();
  // One order by its consecutive; false when it is not found or not sound.
  bool run(const std::string& cns);
  std::size_t bytes_read() const { return bytes_; }

 private:
  struct Statements;
  struct Line {
    std::string cnsfct, banco, sucursal, cta_bco, cuenta;
    double valor = 0;
  };
  bool fetch(FloorStatement& st);
  bool detail_lines(const std::string& cns, std::vector<Line>& lines);
  void post(const std::string& cns, const std::string& company, const std::string& tercero,
            const std::vector<Line>& lines);
  void movement(const std::string& cns, const std::string& company, const std::string& tercero, const Line& bank,
                const std::string& cuenta, const std::string& tipo, double valor, const std::string& voucher,
                const std::string& cheque);
  void movements(const std::string& cns, const std::string& company);

  FloorDatabase& db_;
  bool posting_;
  std::unique_ptr<Statements> st_;
  std::size_t bytes_ = 0;
  std::string payee_;  // the supplier's name, for the cheque register
};

}  // namespace pgw52::bench
