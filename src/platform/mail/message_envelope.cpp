/*
 * Recovers sender and recipients from the headers of a finished message. The text is parsed with
 * GMime, the From addresses are gathered in one list and those of To and Cc in another, and each
 * has to pass valid_address. A single bad address fails the whole reading, as does anything but
 * exactly one sender or a lack of recipients.
 */
#include "platform/mail/message_envelope.hpp"

#include "platform/messages.hpp"

#include "data/fields.hpp"
#include "platform/mail/address_list.hpp"
#include "platform/mail/mime_library.hpp"

namespace pgw52 {
namespace {

// The addresses of one list, those of groups included; false at the first
// item the parser refused or that is no usable address.
bool collect(InternetAddressList* list, std::vector<std::string>& out, std::string& error) {
  // A null list counts as empty and succeeds; read_envelope notices the lack of addresses by its
  // own counts.
  for (int i = 0; list && i < internet_address_list_length(list); ++i) {
    InternetAddress* item = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(item)) {
      // Members of a group go into the same list in their place, and a bad one inside it fails the
      // outer list too.
      if (!collect(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(item)), out, error)) return false;
      continue;
    }
    const std::string address = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(item));
    if (!valid_address(address)) {
      error = trf("dirección mal formada en el mensaje: {}", address);
      return false;
    }
    out.push_back(address);
  }
  return true;
}

// The addresses of one header value, read strictly: an item the parser leaves
// out makes the whole header unusable, so that no recipient is lost unseen.
bool addresses_of(const char* value, std::vector<std::string>& out, std::string& error) {
  AddressParsing parsing;
  const GObjectPtr<InternetAddressList> list(internet_address_list_parse(parsing.options(), value));
  // Has to be looked at before collect, which sees only the items the parser kept and would
  // succeed without the refused ones.
  if (!parsing.rejected().empty()) {
    error = trf("dirección mal formada en el mensaje: {}", parsing.rejected().front());
    return false;
  }
  return collect(list.get(), out, error);
}

}  // namespace

bool read_envelope(std::string_view eml, Envelope& envelope, std::string& error) {
  // Clears what an earlier message left. After a failure the envelope may hold some recipients
  // already, so it counts only when true is returned.
  envelope = {};
  mime_library_ready();
  const GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(eml.data(), eml.size()));
  const GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  const GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message) {
    error = tr("el archivo no es un mensaje");
    return false;
  }
  std::vector<std::string> senders;
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message.get()));
  for (int i = 0; i < g_mime_header_list_get_count(headers); ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    const std::string_view name = g_mime_header_get_name(header);
    // Stays true for headers other than From, To and Cc, which are passed over.
    bool ok = true;
    if (same_text_nocase(name, "From"))
      ok = addresses_of(g_mime_header_get_raw_value(header), senders, error);
    else if (same_text_nocase(name, "To") || same_text_nocase(name, "Cc"))
      ok = addresses_of(g_mime_header_get_raw_value(header), envelope.to, error);
    if (!ok) return false;
  }
  // Counts addresses over all From headers together, so two headers with one address each are
  // refused just like one header with two.
  if (senders.size() != 1) {
    error = tr("el mensaje no tiene un remitente (From) único");
    return false;
  }
  if (envelope.to.empty()) {
    error = tr("el mensaje no tiene destinatarios (To)");
    return false;
  }
  envelope.from = senders.front();
  return true;
}

}  // namespace pgw52
