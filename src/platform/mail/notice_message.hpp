// A payment notice as an Internet message (RFC 5322 with MIME parts), composed
// with GMime: a UTF-8 text part followed by the attached files. Header texts
// travel as RFC 2047 encoded words, attachment names by RFC 2231, the files in
// base64.
#pragma once

#include <string>
#include <vector>

namespace pgw52 {

struct NoticeMessage {
  std::string from;                      // one address
  std::vector<std::string> to;           // addresses, header To
  std::string subject;                   // UTF-8
  std::string body;                      // UTF-8, lines ending in "\n"
  std::vector<std::string> attachments;  // files to attach, in this order
};

// The MIME type used for an attachment, chosen by its file name.
std::string attachment_type(const std::string& file_name);

// The whole message text, CRLF lines, with Date and a Message-ID of its own.
// `from` and `to` go into the headers as given, well formed or not, so that a
// notice kept for correction shows what was typed.
bool compose_message(const NoticeMessage& notice, std::string& eml, std::string& error);

}  // namespace pgw52
