#include "run/enviar_avisos.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/messages.hpp"
#include "services/leervsv.hpp"

namespace pgw52 {
namespace {

constexpr int kStockIcon = 4;
constexpr std::size_t kBatch = 256;    // notices composed ahead of their filing
constexpr std::size_t kComposers = 8;  // threads composing them, at most

struct NoticeSettings {
  Byte automatic = 0;  // automatic flag
  CStr<255> sender;    // sender address
};

NoticeSettings read_notice_settings(AvisosContext& ctx) {
  NoticeSettings s;
  s.automatic =
      Byte(setting_number(ctx.LEERVSV("RPT:AutoEmail", 1, "Generar Email de Pagos Automatico", "Numerica", "1")));
  s.sender = ctx.LEERVSV("RPT:DirEnviaPago", 1, "Direccion que Remite Email de Pagos", "Alfanumerica", "");
  return s;
}

// What the notice of one entry says and carries, as the mail routine takes it.
struct NoticeTexts {
  CStr<255> subject;
  CStr<1000> recipients;
  Str<255> attachment;
};

NoticeTexts notice_texts(const QueEmailEntry& entry, const AvisosContext& ctx) {
  NoticeTexts t;
  t.subject = "Pago de Facturas con Comprobante No. " + std::string(entry.COMPROBANTE.clipped());
  t.recipients = entry.EMAIL.clipped();
  t.attachment = notice_page_base(ctx.tmpfile, entry.NRO) + ".wmf";
  return t;
}

void send_notice(const QueEmailEntry& entry, const NoticeSettings& s, AvisosContext& ctx, const NoticeDraft& draft) {
  const NoticeTexts t = notice_texts(entry, ctx);
  if (!entry.cut_address.empty() && ctx.tell_user)
    ctx.tell_user(trf("Aviso de pago a {}: la direccion {} no cabe entera en el campo de direcciones del proveedor y "
                      "no recibe el aviso",
                      std::string(t.recipients.clipped()), entry.cut_address));
  if (s.sender.blank()) {
    ctx.message("Defina el Email del Remiten del Correo", "Revise la Variable RPT:DirEnviaPago", kStockIcon);
    return;
  }
  if (t.recipients.blank()) {
    ctx.message("Defina el Email del Proveedor", "Email del Proveedor No Encontrado", kStockIcon);
    return;
  }
  if (!ctx.mail) return;
  const NoticeResult r = ctx.mail->O_ENVIARMAIL(s.automatic, draft);
  if (ctx.notice_done) ctx.notice_done(entry, r);
}

// The messages of entries [first, last) composed on a few threads at once;
// an entry that sends no notice gets an empty draft.
std::vector<NoticeDraft> compose_notices(const std::vector<QueEmailEntry>& queue, std::size_t first, std::size_t last,
                                         const NoticeSettings& s, const AvisosContext& ctx) {
  std::vector<NoticeDraft> drafts(last - first);
  if (!ctx.mail || s.sender.blank()) return drafts;
  std::atomic<std::size_t> next{first};
  const auto compose = [&] {
    for (std::size_t i; (i = next++) < last;) {
      const NoticeTexts t = notice_texts(queue[i], ctx);
      if (t.recipients.blank()) continue;
      drafts[i - first] = ctx.mail->compose(ctx.company, t.recipients.clipped(), s.sender.clipped(),
                                            t.subject.clipped(), t.attachment.clipped());
    }
  };
  // The messages' large buffers live and die on the composing threads, not
  // among the run's own lasting records.
  const std::size_t composers =
      std::min(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kComposers), last - first);
  std::vector<std::thread> threads;
  try {
    for (std::size_t k = 0; k < composers; ++k) threads.emplace_back(compose);
  } catch (const std::system_error&) {
    // no more threads to be had: the ones started, or else this one, compose them all
  }
  if (threads.empty()) compose();
  for (std::thread& t : threads) t.join();
  ctx.mail->stage_durable(drafts);
  return drafts;
}

// The next batch composed on a thread of its own while the run files the
// one before; with no thread to be had, composed when it is taken.
class ComposingAhead {
 public:
  using Compose = std::function<std::vector<NoticeDraft>()>;
  ~ComposingAhead() {
    if (thread_.joinable()) thread_.join();
  }
  void start(Compose compose) {
    compose_ = std::move(compose);
    try {
      thread_ = std::thread([this] {
        try {
          drafts_ = compose_();
        } catch (...) {
          failure_ = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // composed in take()
    }
  }
  std::vector<NoticeDraft> take() {
    if (!compose_) return {};
    if (thread_.joinable())
      thread_.join();
    else
      drafts_ = compose_();
    compose_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return std::exchange(drafts_, {});
  }

 private:
  Compose compose_;
  std::thread thread_;
  std::vector<NoticeDraft> drafts_;
  std::exception_ptr failure_;
};

}  // namespace

std::string notice_page_base(std::string_view tmpfile, Long nro) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03ld", long(nro));
  return std::string(tmpfile) + "_aviso" + digits;
}

void ENVIAR_AVISOS(const std::vector<QueEmailEntry>& QUEEMAIL, AvisosContext& ctx) {
  const NoticeSettings settings = read_notice_settings(ctx);
  // Composed a batch at a time, the next batch while this one is filed one
  // by one in queue order.
  std::vector<NoticeDraft> drafts;
  ComposingAhead ahead;
  if (!QUEEMAIL.empty()) drafts = compose_notices(QUEEMAIL, 0, std::min(QUEEMAIL.size(), kBatch), settings, ctx);
  for (std::size_t first = 0; first < QUEEMAIL.size(); first += kBatch) {
    const std::size_t last = std::min(QUEEMAIL.size(), first + kBatch);
    if (last < QUEEMAIL.size())
      ahead.start([&, last] {
        return compose_notices(QUEEMAIL, last, std::min(QUEEMAIL.size(), last + kBatch), settings, ctx);
      });
    if (ctx.notice_staged)
      for (std::size_t i = first; i < last; ++i)
        if (const auto staged = drafts[i - first].staged(); !staged.empty()) ctx.notice_staged(QUEEMAIL[i], staged);
    if (ctx.batch_staged) ctx.batch_staged();
    for (std::size_t i = first; i < last; ++i) send_notice(QUEEMAIL[i], settings, ctx, drafts[i - first]);
    if (ctx.batch_filed) ctx.batch_filed();
    drafts = ahead.take();
    // The batch's messages are freed: their memory goes back to the system
    // rather than lingering between the run's lasting records.
    ::malloc_trim(0);
  }
}

}  // namespace pgw52
