/*
 * Builds a mail message as a tree of GMime objects in memory and then writes it out as one text.
 * compose_message sets the headers, puts the text part and one part per attachment into a
 * multipart, and serializes the whole. GMime containers take their own reference to what is added,
 * so the smart pointers here release only the local one. Attachments are opened while the tree is
 * built, but their bytes are read when it is written, so either step can fail. The output text is
 * assigned after both have succeeded.
 */
#include "platform/mail/notice_message.hpp"

#include "platform/messages.hpp"

#include <fcntl.h>

#include <algorithm>
#include <filesystem>

#include "platform/mail/address_list.hpp"
#include "platform/mail/mime_library.hpp"

namespace pgw52 {
namespace {

// Format options are not a GObject, so GObjectPtr cannot release them.
struct FormatOptionsRelease {
  void operator()(GMimeFormatOptions* o) const { g_mime_format_options_free(o); }
};
struct DateTimeRelease {
  void operator()(GDateTime* d) const { g_date_time_unref(d); }
};

// Only `s` is folded to lower case, so `tail` must be given in lower case: in "AVISO.PDF" the 'P'
// (80) becomes 'p' (80 + 32 = 112) and matches ".pdf". Only ASCII letters are folded, whatever the
// locale.
bool ends_with_nocase(const std::string& s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != tail[i]) return false;
  }
  return true;
}

// A header text on one line: every control character (line ends too) becomes a blank.
std::string single_line(std::string_view text) {
  std::string out(text);
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as
  // below 0x20 and be blanked.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// The Message-ID's domain is the sender's; "localhost" when the sender is no address.
std::string message_id_domain(const std::string& from) {
  // The check comes first because without an '@' rfind gives npos, and npos + 1 wraps to 0: the
  // whole text would pass for a domain.
  return valid_address(from) ? from.substr(from.rfind('@') + 1) : "localhost";
}

void set_headers(GMimeMessage* message, const NoticeMessage& n) {
  const std::unique_ptr<GDateTime, DateTimeRelease> now(g_date_time_new_now_local());
  g_mime_message_set_date(message, now.get());
  g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM, nullptr, single_line(n.from).c_str());
  for (const std::string& to : n.to)
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_TO, nullptr, single_line(to).c_str());
  g_mime_message_set_subject(message, single_line(n.subject).c_str(), "UTF-8");
  // GMime returns the id without angle brackets and leaves it to the caller to free; the header
  // needs the brackets.
  char* id = g_mime_utils_generate_message_id(message_id_domain(n.from).c_str());
  const std::string bracketed = std::string("<") + id + ">";
  g_free(id);
  g_mime_object_set_header(GMIME_OBJECT(message), "Message-ID", bracketed.c_str(), nullptr);
}

// The content of a part as it is before its transfer encoding.
void set_content(GMimePart* part, GMimeStream* stream) {
  const GObjectPtr<GMimeDataWrapper> content(
      g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, content.get());
}

GObjectPtr<GMimeObject> text_part(const std::string& body) {
  std::string text = body;
  std::erase(text, '\r');  // lines end in "\n"; the message writer gives them CRLF
  GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
  GObjectPtr<GMimeObject> owned(GMIME_OBJECT(part));
  // The memory stream copies the bytes, so `text` may end with this function while the part lives
  // on.
  const GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
  set_content(GMIME_PART(part), stream.get());
  g_mime_text_part_set_charset(part, "UTF-8");
  g_mime_part_set_content_encoding(GMIME_PART(part), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  return owned;
}

// A parameter given in UTF-8, for when it needs RFC 2231 encoding.
void utf8_parameter(GMimeParamList* params, const char* name) {
  if (GMimeParam* p = g_mime_param_list_get_parameter(params, name)) g_mime_param_set_charset(p, "UTF-8");
}

// Returns null with `error` set when the file cannot be opened. The part keeps the open stream,
// from which the content is read when the message is written.
GObjectPtr<GMimeObject> attachment_part(const std::string& file, std::string& error) {
  GError* open_error = nullptr;
  const GObjectPtr<GMimeStream> stream(g_mime_stream_fs_open(file.c_str(), O_RDONLY | O_CLOEXEC, 0, &open_error));
  if (!stream) {
    error = trf("no se puede leer el adjunto {}", file) + (open_error ? std::string(": ") + open_error->message : "");
    if (open_error) g_error_free(open_error);
    return nullptr;
  }
  const std::string type = attachment_type(file);
  const std::size_t slash = type.find('/');
  // For "application/pdf" the slash is at 11, which gives "application" and "pdf". attachment_type
  // returns a slash in each of its results.
  GMimePart* part = g_mime_part_new_with_type(type.substr(0, slash).c_str(), type.substr(slash + 1).c_str());
  GObjectPtr<GMimeObject> owned(GMIME_OBJECT(part));
  set_content(part, stream.get());
  // Sets both "filename" in Content-Disposition and "name" in Content-Type, so it must come before
  // the two calls that look these parameters up. Only the last path component is used, which keeps
  // local folders out of the message.
  g_mime_part_set_filename(part, std::filesystem::path(file).filename().c_str());
  utf8_parameter(g_mime_content_disposition_get_parameters(g_mime_object_get_content_disposition(owned.get())),
                 "filename");
  utf8_parameter(g_mime_content_type_get_parameters(g_mime_object_get_content_type(owned.get())), "name");
  g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
  return owned;
}

}  // namespace

// Goes by the ending alone, in either case; the content is not looked at.
std::string attachment_type(const std::string& file_name) {
  if (ends_with_nocase(file_name, ".pdf")) return "application/pdf";
  if (ends_with_nocase(file_name, ".wmf")) return "image/wmf";
  return "application/octet-stream";
}

bool compose_message(const NoticeMessage& notice, std::string& eml, std::string& error) {
  mime_library_ready();
  const GObjectPtr<GMimeMessage> message(g_mime_message_new(FALSE));
  set_headers(message.get(), notice);

  const GObjectPtr<GMimeMultipart> parts(g_mime_multipart_new_with_subtype("mixed"));
  g_mime_multipart_add(parts.get(), text_part(notice.body).get());
  for (const std::string& file : notice.attachments) {
    const GObjectPtr<GMimeObject> part = attachment_part(file, error);
    if (!part) return false;
    g_mime_multipart_add(parts.get(), part.get());
  }
  g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(parts.get()));

  const std::unique_ptr<GMimeFormatOptions, FormatOptionsRelease> format(g_mime_format_options_new());
  g_mime_format_options_set_newline_format(format.get(), GMIME_NEWLINE_FORMAT_DOS);
  g_mime_format_options_set_param_encoding_method(format.get(), GMIME_PARAM_ENCODING_METHOD_RFC2231);
  const GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
  // The attachment streams are read during this call, so a read error in a file that opened well
  // shows up here as a negative result.
  if (g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), format.get(), out.get()) < 0) {
    error = tr("no se pudo preparar el mensaje (un adjunto no se pudo leer)");
    return false;
  }
  // The byte array still belongs to the stream, so it is copied before `out` is released.
  const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  eml.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
  if (!eml.ends_with("\r\n")) eml += "\r\n";  // the closing boundary ends its line too
  return true;
}

}  // namespace pgw52
