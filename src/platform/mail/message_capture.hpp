// Takes the message text that libcurl composes for an SMTP transfer, without a
// mail server: the transfer runs over a socket pair into a receiver in this
// process that answers as a mail server would and keeps the data it received.
#pragma once

#include <curl/curl.h>

#include <string>

namespace pgw52 {

// `easy` holds the message (CURLOPT_MIMEPOST, CURLOPT_HTTPHEADER); the envelope
// and the address to talk to are set here. On success `message` holds the
// message exactly as a server would store it (dot-stuffing undone, CRLF lines).
bool capture_curl_message(CURL* easy, std::string& message, std::string& error);

}  // namespace pgw52
