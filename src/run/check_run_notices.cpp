// The page that each payment notice of an "Email" run carries: placed with
// the order, its metafile and PDF written on the pool's workers and counted
// as outputs of the run, in the order of the orders, once they are under
// their names.
#include "run/check_run.hpp"
#include "platform/messages.hpp"
#include "run/enviar_avisos.hpp"

namespace pgw52 {

void CheckRun::notice_page(OrderOutcome& order) {
  const std::string base = notice_page_base(output_base(), CTR.POSICION);
  try {
    notice_pdfs_.draw(CTR.POSICION, report_.detail_alone({}), base + ".pdf", base + ".wmf");
  } catch (const std::exception& e) {
    notice_pages_drawn(true);  // the notices of the orders before it are told first
    notice_page_failed(order, e.what());
  }
}

void CheckRun::notice_pages_drawn(bool wait) {
  for (const PdfPagePool::Drawn& d : notice_pdfs_.take_drawn(wait)) {
    if (!d.error.empty()) {
      notice_page_failed(outcome_.orders.at(std::size_t(d.key) - 1), d.error);
      continue;
    }
    const std::string base = notice_page_base(output_base(), d.key);
    output_file(base + ".wmf");
    output_file(base + ".pdf");
  }
}

void CheckRun::notice_page_failed(OrderOutcome& order, const std::string& error) {
  const std::string why = trf("No se pudo preparar el aviso de pago: {}", error);
  say(why);
  RunOutcome::output_failed(order, why);
  output_fault(why);
}

}  // namespace pgw52
