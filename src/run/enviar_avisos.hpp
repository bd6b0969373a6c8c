// ENVIAR_AVISOS: the payment notices of an "Email" run, one per entry of the
// notice queue QUEEMAIL, through the mail routine O_ENVIARMAIL.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/fields.hpp"
#include "data/queemail.hpp"
#include "services/o_enviarmail.hpp"

namespace pgw52 {

struct AvisosContext {
  std::function<std::string(std::string_view name, Byte flag, std::string_view description, std::string_view type_word,
                            std::string_view default_value)>
      LEERVSV;
  std::function<void(std::string_view text, std::string_view caption, int icon)> message;  // modal message box
  std::string company;                                                                     // GLO:CIAUSR
  std::string tmpfile;  // KVT:TMPFILE without trailing blanks
  std::string proceso;  // KVT:PROCESO, 25 characters with trailing blanks
  MailService* mail = nullptr;
  std::function<void(std::string_view text)> tell_user;  // a note on the run's console, not a message box
  // What became of each notice handed to the mail routine.
  std::function<void(const QueEmailEntry& entry, const NoticeResult& result)> notice_done;
  // The messages of a batch lie written under hidden names, before any of
  // them is filed: each told, then the batch, so that a kill after this
  // point can be settled by the hidden names.
  std::function<void(const QueEmailEntry& entry, const std::filesystem::path& staged)> notice_staged;
  std::function<void()> batch_staged;
  // A batch of notices lies filed: what was told of them is to be made durable now.
  std::function<void()> batch_filed;
};

// Reads "RPT:AutoEmail" and "RPT:DirEnviaPago" once, then handles every entry
// in queue order.
void ENVIAR_AVISOS(const std::vector<QueEmailEntry>& QUEEMAIL, AvisosContext& ctx);

// The name, without extension, of the page that the order cycle renders for the
// notice of one order: tmpfile + "_aviso" + nro in at least three digits.
std::string notice_page_base(std::string_view tmpfile, Long nro);

}  // namespace pgw52
