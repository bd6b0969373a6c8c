// The program's own messages in the user's language: Spanish as written in
// the code (the message ids), another language from its catalogue
// (po/LANG.po, built into LANG/LC_MESSAGES/pgw52.mo) under that locale.
//
//   tr("texto")                     the message in the user's language
//   trf("{} no existe", name)       the same, with its values put in (fmt)
//   N_("texto")                     a message kept for later, for tr() then
//
// A new message: write it in Spanish inside tr()/trf(), then run
// scripts/update-po.sh and give its English text in po/en.po.
#pragma once

#include <fmt/format.h>

#include <string>

namespace pgw52 {

// Reads the user's language from the environment and finds the catalogues;
// once, at the start of the program (before any message).
void start_messages();

const char* tr(const char* msgid);

// The language the messages come in: "es" (the message ids), or the
// Language of the catalogue the user's locale chose ("en").
std::string message_language();

constexpr const char* N_(const char* msgid) { return msgid; }

template <class... Args>
std::string trf(const char* msgid, Args&&... args) {
  return fmt::format(fmt::runtime(tr(msgid)), std::forward<Args>(args)...);
}

}  // namespace pgw52
