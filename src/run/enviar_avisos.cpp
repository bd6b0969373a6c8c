#include "run/enviar_avisos.hpp"

#include <cstdio>

#include "services/leervsv.hpp"

namespace pgw52 {
namespace {

constexpr int kStockIcon = 4;

struct NoticeSettings {
  Byte automatic = 0;  // automatic flag
  CStr<255> sender;    // sender address
};

NoticeSettings read_notice_settings(AvisosContext& ctx) {
  NoticeSettings s;
  s.automatic = Byte(setting_number(ctx.LEERVSV("RPT:AutoEmail", 1, "Generar Email de Pagos Automatico", "Numerica", "1")));
  s.sender = ctx.LEERVSV("RPT:DirEnviaPago", 1, "Direccion que Remite Email de Pagos", "Alfanumerica", "");
  return s;
}

void send_notice(const QueEmailEntry& entry, const NoticeSettings& s, AvisosContext& ctx) {
  CStr<255> subject;
  subject = "Pago de Facturas con Comprobante No. " + std::string(entry.COMPROBANTE.clipped());
  CStr<1000> recipients;
  recipients = entry.EMAIL.clipped();
  Str<255> attachment;
  attachment = notice_page_base(ctx.tmpfile, entry.NRO) + ".wmf";

  if (s.sender.blank()) {
    ctx.message("Defina el Email del Remiten del Correo", "Revise la Variable RPT:DirEnviaPago", kStockIcon);
    return;
  }
  if (recipients.blank()) {
    ctx.message("Defina el Email del Proveedor", "Email del Proveedor No Encontrado", kStockIcon);
    return;
  }
  if (!ctx.mail) return;
  const NoticeResult result = ctx.mail->O_ENVIARMAIL(s.automatic, ctx.company, recipients.clipped(),
                                                     s.sender.clipped(), subject.clipped(), attachment.clipped(),
                                                     ctx.proceso, 0);
  if (ctx.notice_made) ctx.notice_made(entry, result);
}

}  // namespace

std::string notice_page_base(std::string_view tmpfile, Long nro) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03ld", long(nro));
  return std::string(tmpfile) + "_aviso" + digits;
}

void ENVIAR_AVISOS(const std::vector<QueEmailEntry>& QUEEMAIL, AvisosContext& ctx) {
  const NoticeSettings settings = read_notice_settings(ctx);
  for (const QueEmailEntry& entry : QUEEMAIL) send_notice(entry, settings, ctx);
}

}  // namespace pgw52
