// A payment notice as an Internet message (RFC 5322 with MIME parts), composed
// by libcurl: a UTF-8 text part followed by the attached files.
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

// The whole message text, CRLF lines, with Date and Message-ID.
bool compose_message(const NoticeMessage& notice, std::string& eml, std::string& error);

}  // namespace pgw52
