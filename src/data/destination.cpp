/*
 * Matches a destination word against a table of known words and records the outcome. The same
 * table supplies the words on offer, so an entry added there is both offered and recognised.
 */
#include "data/destination.hpp"

#include "data/fields.hpp"

namespace pgw52 {
namespace {

struct KnownWord {
  std::string_view word;
  DestinationKind kind;
  bool exact_case;
};

constexpr KnownWord kKnownWords[] = {
    {"Impresora", DestinationKind::Printer, false}, {"Disco", DestinationKind::Disk, true},
    {"Archivo", DestinationKind::File, false},      {"MetaFile", DestinationKind::Metafile, false},
    {"Email", DestinationKind::Email, false},
};

}  // namespace

// A word that matches no entry keeps the defaults, Printer and not known, while word_ still holds
// what was chosen.
Destination Destination::parse(std::string_view word) {
  Destination d;
  d.word_ = std::string(clip(word));
  for (const KnownWord& k : kKnownWords) {
    if (k.exact_case ? same_text(word, k.word) : same_text_nocase(word, k.word)) {
      d.kind_ = k.kind;
      d.known_ = true;
      break;
    }
  }
  return d;
}

const std::vector<std::string>& destination_words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    for (const KnownWord& k : kKnownWords) w.emplace_back(k.word);
    return w;
  }();
  return words;
}

}  // namespace pgw52
