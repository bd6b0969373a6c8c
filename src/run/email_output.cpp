// "Email": the page copies, and after the preview a payment notice to every
// paid supplier with its page attached.
#include "run/output_finishing.hpp"
#include "run/page_copies_output.hpp"

namespace pgw52 {
namespace {

class EmailOutput final : public PageCopiesOutput {
 public:
  using PageCopiesOutput::PageCopiesOutput;
  void after_preview(FinishingContext& ctx) override {
    if (ctx.ENVIAR_AVISOS) ctx.ENVIAR_AVISOS();
  }
};

}  // namespace

std::unique_ptr<DestinationOutput> make_email_output(Destination destination) {
  return std::make_unique<EmailOutput>(std::move(destination));
}

}  // namespace pgw52
